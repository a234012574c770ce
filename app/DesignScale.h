#pragma once

#include <QRect>
#include <QSize>

class QFont;

namespace Reelprep {

// Turns the window's design measures, made for a font whose average character is 5 x 13
// pixels, into pixels for the real font, so that no text is clipped: x and widths scale by
// the font's average character width / 5, y and heights by its height / 13.
class DesignScale {
public:
    explicit DesignScale(const QFont& font);

    QRect rect(int x, int y, int width, int height) const;
    QSize size(int width, int height) const;
    int x(int designX) const;
    int y(int designY) const;

private:
    double m_horizontal;
    double m_vertical;
};

} // namespace Reelprep
