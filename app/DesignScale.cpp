#include "DesignScale.h"

#include <QFont>
#include <QFontMetricsF>
#include <cmath>

namespace Reelprep {

namespace {

constexpr double DesignCharWidth = 5.0;
constexpr double DesignCharHeight = 13.0;

} // namespace

DesignScale::DesignScale(const QFont& font)
    : m_horizontal(QFontMetricsF(font).averageCharWidth() / DesignCharWidth),
      m_vertical(QFontMetricsF(font).height() / DesignCharHeight) {}

QRect DesignScale::rect(int x, int y, int width, int height) const {
    return {this->x(x), this->y(y), this->x(width), this->y(height)};
}

QSize DesignScale::size(int width, int height) const {
    return {x(width), y(height)};
}

int DesignScale::x(int designX) const {
    return int(std::lround(designX * m_horizontal));
}

int DesignScale::y(int designY) const {
    return int(std::lround(designY * m_vertical));
}

} // namespace Reelprep
