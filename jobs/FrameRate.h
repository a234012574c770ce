#pragma once

#include <QString>
#include <QStringView>

namespace Reelprep {

// A video frame rate as the exact fraction ffprobe reports ("30000/1001"); 0/0 when unknown.
class FrameRate {
public:
    FrameRate() = default;
    FrameRate(qint64 numerator, qint64 denominator)
        : m_numerator(numerator), m_denominator(denominator) {}

    // "25/1", "30000/1001" or "25"; anything else, "0/0" and parts beyond an int (which no
    // ffmpeg rational holds) included, gives an unknown rate.
    static FrameRate parse(QStringView text);

    qint64 numerator() const { return m_numerator; }
    qint64 denominator() const { return m_denominator; }
    bool isKnown() const { return m_numerator > 0 && m_denominator > 0; }
    double value() const { return isKnown() ? double(m_numerator) / double(m_denominator) : 0.0; }
    // The exact fraction as ffmpeg's options take it: "30000/1001", or "30" for a whole rate.
    QString text() const;
    // Exact comparison: 2997/100 is not 30000/1001.
    bool operator==(const FrameRate& other) const;
    // This rate `factor` times over, exactly: 30000/1001 twice is 60000/1001.
    FrameRate times(int factor) const { return {m_numerator * factor, m_denominator}; }

    // MPEG-1 carries only 23.976, 24, 25, 29.97, 30, 50, 59.94 and 60 fps, exactly.
    bool isMpeg1Rate() const;
    // The rate to ask for when MPEG-1 cannot carry this one: "25" or "30", whichever the input
    // rate divides into or multiplies most evenly (15 -> 30, 12.5 -> 25, 20 -> 25, 48 -> 25,
    // 10 -> 30), the nearer one on a tie. Empty when MPEG-1 carries the rate or it is unknown.
    QString mpeg1Substitute() const;

private:
    qint64 m_numerator = 0;
    qint64 m_denominator = 0;
};

} // namespace Reelprep
