#include "PartsAgreement.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace Reelprep {

namespace {

// Recording times are given to the second.
constexpr double RecordingTimeSlack = 2.0;
// MPEG-TS timestamps count 90 kHz ticks in 33 bits and wrap.
constexpr double TimestampWrapSeconds = 8589934592.0 / 90000.0;

QString differs(const QString& what, const QString& part, const QString& first) {
    return QStringLiteral("its %1 (%2) is not the first part's (%3)").arg(what, part, first);
}

QString audioLayout(const MediaInfo& info) {
    if (!info.hasAudio) {
        return QStringLiteral("no sound");
    }
    return QStringLiteral("%1, %2 channels, %3 Hz, %4 tracks")
        .arg(info.audioCodec)
        .arg(info.audioChannels)
        .arg(info.audioSampleRate)
        .arg(info.audioTracks.size());
}

// How the part's media differs from the first part's, or empty.
QString mediaDifference(const MediaInfo& first, const MediaInfo& part) {
    if (part.videoCodec != first.videoCodec) {
        return differs(QStringLiteral("codec"), part.videoCodec, first.videoCodec);
    }
    if (part.width != first.width || part.height != first.height) {
        return differs(QStringLiteral("frame size"),
                       QStringLiteral("%1x%2").arg(part.width).arg(part.height),
                       QStringLiteral("%1x%2").arg(first.width).arg(first.height));
    }
    if (!(part.frameRate == first.frameRate)) {
        return differs(QStringLiteral("frame rate"), part.frameRate.text(), first.frameRate.text());
    }
    if (part.pixelFormat != first.pixelFormat) {
        return differs(QStringLiteral("pixel format"), part.pixelFormat, first.pixelFormat);
    }
    if (audioLayout(part) != audioLayout(first)) {
        return differs(QStringLiteral("sound"), audioLayout(part), audioLayout(first));
    }
    return {};
}

// "01:00:02:00" (";" before the frames of a drop-frame one) as frames at the nominal rate.
std::optional<qint64> timecodeFrames(const QString& timecode, int nominalRate) {
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{1,2}):(\\d{2}):(\\d{2})[:;.](\\d{2})$"));
    const QRegularExpressionMatch match = shape.match(timecode);
    if (!match.hasMatch() || nominalRate <= 0) {
        return std::nullopt;
    }
    const qint64 seconds = match.captured(1).toLongLong() * 3600 +
                           match.captured(2).toLongLong() * 60 + match.captured(3).toLongLong();
    return seconds * nominalRate + match.captured(4).toLongLong();
}

QString timecodeBreak(const MediaInfo& previous, const MediaInfo& part) {
    const int nominal = int(std::lround(previous.frameRate.value()));
    const auto before = timecodeFrames(previous.timecode, nominal);
    const auto starts = timecodeFrames(part.timecode, nominal);
    if (!before || !starts) {
        return {};
    }
    const qint64 day = qint64(24) * 3600 * nominal;
    const qint64 expected = (*before + previous.frameCount) % day;
    const qint64 off = std::abs(*starts - expected);
    if (std::min(off, day - off) <= 1) {
        return {};
    }
    return QStringLiteral("its timecode %1 does not continue the part before it (%2 and %3 "
                          "frames)")
        .arg(part.timecode, previous.timecode)
        .arg(previous.frameCount);
}

QString timestampBreak(const MediaInfo& previous, const MediaInfo& part) {
    const double frame = previous.frameRate.isKnown() ? 1.0 / previous.frameRate.value() : 0.1;
    // ffprobe counts no frames of a stream without an index: its length is the file's.
    const double length =
        previous.frameSeconds > 0.0 ? previous.frameSeconds : previous.durationSeconds;
    const double expected = std::fmod(previous.startSeconds + length, TimestampWrapSeconds);
    const double off = std::abs(part.startSeconds - expected);
    if (std::min(off, TimestampWrapSeconds - off) <= frame * 1.5) {
        return {};
    }
    return QStringLiteral("its first timestamp (%1 s) does not continue the part before it "
                          "(%2 s)")
        .arg(part.startSeconds, 0, 'f', 3)
        .arg(expected, 0, 'f', 3);
}

QString recordingTimeBreak(const MediaInfo& previous, const MediaInfo& part) {
    const QDateTime before = QDateTime::fromString(previous.creationTime, Qt::ISODateWithMs);
    const QDateTime starts = QDateTime::fromString(part.creationTime, Qt::ISODateWithMs);
    if (!before.isValid() || !starts.isValid()) {
        return {};
    }
    const double expected = double(before.toMSecsSinceEpoch()) / 1000.0 + previous.durationSeconds;
    if (std::abs(double(starts.toMSecsSinceEpoch()) / 1000.0 - expected) <= RecordingTimeSlack) {
        return {};
    }
    return QStringLiteral("its recording time %1 does not follow the end of the part before it")
        .arg(part.creationTime);
}

// Why the part does not start where the one before it ended, or empty.
QString continuityBreak(const MediaInfo& previous, const MediaInfo& part) {
    if (!previous.timecode.isEmpty() && !part.timecode.isEmpty()) {
        return timecodeBreak(previous, part);
    }
    if (previous.container.contains(QStringLiteral("mpegts"))) {
        return timestampBreak(previous, part);
    }
    return recordingTimeBreak(previous, part);
}

} // namespace

PartsAgreement PartsAgreement::of(const QList<MediaInfo>& parts) {
    PartsAgreement agreement;
    for (qsizetype index = 1; index < parts.size(); ++index) {
        const MediaInfo& part = parts.at(index);
        QString why = part.readable ? mediaDifference(parts.first(), part)
                                    : QStringLiteral("it cannot be read (%1)").arg(part.problem);
        if (why.isEmpty()) {
            why = continuityBreak(parts.at(index - 1), part);
        }
        if (!why.isEmpty()) {
            agreement.why = why;
            return agreement;
        }
        agreement.joined = index + 1;
    }
    return agreement;
}

QString PartsAgreement::proxyMismatch(const MediaInfo& clip, const MediaInfo& proxy) {
    if (!proxy.readable) {
        return QStringLiteral("it cannot be read (%1)").arg(proxy.problem);
    }
    if (!(proxy.frameRate == clip.frameRate)) {
        return QStringLiteral("its frame rate (%1) is not its clip's (%2)")
            .arg(proxy.frameRate.text(), clip.frameRate.text());
    }
    const double frame = clip.frameRate.isKnown() ? 1.0 / clip.frameRate.value() : 0.0;
    const double proxyLength =
        proxy.frameSeconds > 0.0 ? proxy.frameSeconds : proxy.durationSeconds;
    const double clipLength = clip.frameSeconds > 0.0 ? clip.frameSeconds : clip.durationSeconds;
    if (std::abs(proxyLength - clipLength) > frame * 1.01) {
        return QStringLiteral("it lasts %1 s, its clip %2 s")
            .arg(proxyLength, 0, 'f', 3)
            .arg(clipLength, 0, 'f', 3);
    }
    return {};
}

MediaInfo PartsAgreement::joinedInfo(const QList<MediaInfo>& parts) {
    MediaInfo joined = parts.value(0);
    for (qsizetype index = 1; index < parts.size(); ++index) {
        const MediaInfo& part = parts.at(index);
        // The pictures a part carries past its frames' span are those of its last frames only.
        joined.pictureSeconds = part.pictureSeconds > 0.0 && joined.pictureSeconds > 0.0
                                    ? joined.frameSeconds + part.pictureSeconds
                                    : 0.0;
        joined.frameCount += part.frameCount;
        joined.frameSeconds += part.frameSeconds;
        joined.framesIndexed = joined.framesIndexed && part.framesIndexed;
        joined.durationSeconds += part.durationSeconds;
        joined.sizeBytes += part.sizeBytes;
    }
    return joined;
}

} // namespace Reelprep
