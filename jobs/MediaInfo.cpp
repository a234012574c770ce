#include "MediaInfo.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Reelprep {

// Deeper formats name their depth before the byte order: "yuv422p10le", "p010le", "gray12be".
// Packed RGB names the bits of a whole pixel instead ("rgb48le"), which is 16 per component.
int MediaInfo::bitDepth() const {
    static const QRegularExpression Deep(QStringLiteral("(\\d+)(le|be)$"));
    const QRegularExpressionMatch match = Deep.match(pixelFormat);
    if (!match.hasMatch()) {
        return 8;
    }
    const int bits = match.captured(1).toInt();
    if (bits == 48 || bits == 64) {
        return 16;
    }
    return bits > 8 && bits <= 16 ? bits : 8;
}

bool MediaInfo::interlaced() const {
    return !fieldOrder.isEmpty() && fieldOrder != QStringLiteral("progressive") &&
           fieldOrder != QStringLiteral("unknown");
}

bool MediaInfo::variableRate() const {
    constexpr double Tolerance = 0.005;
    if (!frameRate.isKnown() || frameCount <= 0 || frameSeconds <= 0.0) {
        return false;
    }
    const double counted = double(frameCount) / frameSeconds;
    return std::abs(counted - frameRate.value()) > Tolerance * frameRate.value();
}

double MediaInfo::fastestRate() const {
    const double average = frameSeconds > 0.0 ? double(frameCount) / frameSeconds : 0.0;
    return std::max(average, double(busiestSecondFrames));
}

QString MediaInfo::wideColourName() const {
    static const QStringList Plain = {QString(), QStringLiteral("bt709"), QStringLiteral("bt470bg"),
                                      QStringLiteral("smpte170m")};
    const bool hdr = colourTransfer == QStringLiteral("arib-std-b67") ||
                     colourTransfer == QStringLiteral("smpte2084");
    if (!hdr && Plain.contains(colourPrimaries) && !colourMatrix.startsWith(u"bt2020")) {
        return {};
    }
    static const QHash<QString, QString> Names = {
        {QStringLiteral("smpte431"), QStringLiteral("DCI-P3")},
        {QStringLiteral("smpte432"), QStringLiteral("Display P3")},
    };
    QString name = colourPrimaries.startsWith(u"bt2020") || colourMatrix.startsWith(u"bt2020")
                       ? QStringLiteral("BT.2020")
                       : Names.value(colourPrimaries, colourPrimaries.toUpper());
    if (colourTransfer == QStringLiteral("arib-std-b67")) {
        name += QStringLiteral(" HLG");
    } else if (colourTransfer == QStringLiteral("smpte2084")) {
        name += QStringLiteral(" PQ");
    }
    return name.trimmed();
}

} // namespace Reelprep
