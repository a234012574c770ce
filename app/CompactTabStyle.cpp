#include "CompactTabStyle.h"

#include <algorithm>

namespace Reelprep {

namespace {

// Room on both sides of a tab's title together, in pixels at most: enough to set the titles
// apart.
constexpr int TabTitleSpace = 10;

} // namespace

int CompactTabStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                 const QWidget* widget) const {
    const int space = QProxyStyle::pixelMetric(metric, option, widget);
    return metric == PM_TabBarTabHSpace ? std::min(space, TabTitleSpace) : space;
}

} // namespace Reelprep
