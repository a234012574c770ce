#pragma once

#include <QProxyStyle>

namespace Reelprep {

// The application's style with less room beside a tab's title, so that the main window's four
// pages fit their designed width whatever the style's own padding.
class CompactTabStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

} // namespace Reelprep
