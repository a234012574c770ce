#include "FrameRate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Reelprep {

namespace {

const std::array<FrameRate, 8> Mpeg1Rates = {
    FrameRate(24000, 1001), FrameRate(24, 1), FrameRate(25, 1),       FrameRate(30000, 1001),
    FrameRate(30, 1),       FrameRate(50, 1), FrameRate(60000, 1001), FrameRate(60, 1),
};

// How far the larger of the two rates is from a whole multiple of the smaller: 0 means each
// input frame maps onto a whole number of output frames (or the reverse), so motion stays even.
double unevenness(double rate, double target) {
    const double ratio = std::max(rate, target) / std::min(rate, target);
    return std::abs(ratio - std::round(ratio));
}

} // namespace

// Each part as an int, as ffmpeg's rationals hold them: so the exact comparison's products
// always fit in 64 bits.
FrameRate FrameRate::parse(QStringView text) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    bool numeratorOk = false;
    bool denominatorOk = slash < 0;
    const int numerator = text.left(slash < 0 ? text.size() : slash).toInt(&numeratorOk);
    const int denominator = slash < 0 ? 1 : text.mid(slash + 1).toInt(&denominatorOk);
    if (!numeratorOk || !denominatorOk) {
        return {};
    }
    return {numerator, denominator};
}

QString FrameRate::text() const {
    if (m_denominator == 1) {
        return QString::number(m_numerator);
    }
    return QStringLiteral("%1/%2").arg(m_numerator).arg(m_denominator);
}

bool FrameRate::operator==(const FrameRate& other) const {
    return isKnown() && other.isKnown() &&
           m_numerator * other.m_denominator == other.m_numerator * m_denominator;
}

bool FrameRate::isMpeg1Rate() const {
    return std::find(Mpeg1Rates.begin(), Mpeg1Rates.end(), *this) != Mpeg1Rates.end();
}

QString FrameRate::mpeg1Substitute() const {
    if (!isKnown() || isMpeg1Rate()) {
        return {};
    }
    const double rate = value();
    const double toPal = unevenness(rate, 25.0);
    const double toNtsc = unevenness(rate, 30.0);
    constexpr double Tie = 1e-9;
    if (std::abs(toPal - toNtsc) < Tie) {
        return std::abs(rate - 25.0) <= std::abs(rate - 30.0) ? QStringLiteral("25")
                                                              : QStringLiteral("30");
    }
    return toPal < toNtsc ? QStringLiteral("25") : QStringLiteral("30");
}

} // namespace Reelprep
