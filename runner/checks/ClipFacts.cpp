#include "ClipFacts.h"

#include "DiskGuard.h"

#include <QHash>
#include <QStringList>
#include <cmath>

namespace Reelprep {

namespace {

const QString Separator = QStringLiteral(" \u00b7 ");

// "25 fps", "29.97 fps", "29.97 fps VFR".
QString rateText(const MediaInfo& info) {
    if (!info.frameRate.isKnown()) {
        return {};
    }
    QString text = QString::number(info.frameRate.value(), 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    text += QStringLiteral(" fps");
    if (info.variableRate()) {
        text += QStringLiteral(" VFR");
    }
    return text;
}

QString videoText(const MediaInfo& info) {
    if (!info.hasVideo) {
        return QStringLiteral("no video");
    }
    return QStringLiteral("%1 %2-bit")
        .arg(ClipFacts::codecName(info.videoCodec))
        .arg(info.bitDepth());
}

// The picture's colours where a reader must know them: HDR from the video's tags, a log gamma
// from the camera's sidecar.
QString lookText(const MediaInfo& info, const CameraSidecar& sidecar) {
    QStringList look;
    if (const QString wide = info.wideColourName(); !wide.isEmpty()) {
        look << wide;
    }
    if (sidecar.logGamma()) {
        look << QStringLiteral("log (%1)").arg(sidecar.gamma);
    }
    return look.join(QLatin1Char(' '));
}

QString audioText(const MediaInfo& info) {
    const qsizetype tracks =
        info.audioTracks.isEmpty() && info.hasAudio ? 1 : info.audioTracks.size();
    if (tracks == 0) {
        return QStringLiteral("no audio");
    }
    return tracks == 1 ? QStringLiteral("1 audio track")
                       : QStringLiteral("%1 audio tracks").arg(tracks);
}

} // namespace

QString ClipFacts::line(const MediaInfo& info, qsizetype parts, const CameraSidecar& sidecar) {
    QStringList facts;
    facts << length(info.durationSeconds);
    if (info.width > 0 && info.height > 0) {
        facts << QStringLiteral("%1x%2").arg(info.width).arg(info.height);
    }
    facts << rateText(info) << videoText(info) << lookText(info, sidecar) << audioText(info);
    if (info.sizeBytes > 0) {
        facts << readableSize(info.sizeBytes);
    }
    if (parts > 1) {
        facts << QStringLiteral("%1 parts joined").arg(parts);
    }
    facts.removeAll(QString());
    return facts.join(Separator);
}

QString ClipFacts::length(double seconds) {
    const auto whole = qint64(std::llround(std::max(seconds, 0.0)));
    const qint64 hours = whole / 3600;
    const QString minutesAndSeconds =
        QStringLiteral("%1:%2")
            .arg(hours > 0 ? QStringLiteral("%1").arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                           : QString::number(whole / 60))
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + minutesAndSeconds
                     : minutesAndSeconds;
}

QString ClipFacts::codecName(const QString& proberName) {
    static const QHash<QString, QString> Names = {
        {QStringLiteral("h264"), QStringLiteral("H.264")},
        {QStringLiteral("hevc"), QStringLiteral("H.265")},
        {QStringLiteral("prores"), QStringLiteral("ProRes")},
        {QStringLiteral("dnxhd"), QStringLiteral("DNxHD")},
        {QStringLiteral("mpeg2video"), QStringLiteral("MPEG-2")},
        {QStringLiteral("av1"), QStringLiteral("AV1")},
        {QStringLiteral("vp9"), QStringLiteral("VP9")},
        {QStringLiteral("mjpeg"), QStringLiteral("Motion JPEG")},
    };
    return Names.value(proberName, proberName);
}

} // namespace Reelprep
