#include "DiskGuard.h"

#include "OutputFormat.h"
#include "SourceFit.h"
#include "VideoOption.h"

#include <QStorageInfo>
#include <algorithm>
#include <array>
#include <limits>

namespace Reelprep {

namespace {

// The MPEG program stream's packet headers add about 2 % to the video and audio bit rates.
constexpr int LQMuxKbps = 72;
constexpr double PcmBytesPerSample = 2.0;
constexpr double MarginFactor = 1.1;
constexpr qint64 MarginBytes = 64LL * 1024 * 1024;
// 2^63 bytes: no size reaches it, and every double below it fits a qint64.
constexpr double LargestBytes = 9223372036854775808.0;

double pcmBytes(const Job& job, const MediaInfo& input) {
    if (!outputHasAudio(job, input)) {
        return 0.0;
    }
    const int tracks = std::max(1, audioTracksKept(job, input));
    return input.durationSeconds * input.audioSampleRate * input.audioChannels * tracks *
           PcmBytesPerSample;
}

double fixedRateBytes(const OutputFormat& format, const MediaInfo& input) {
    return input.durationSeconds * (format.videoKbps + LQAudioKbps + LQMuxKbps) * 1000.0 / 8.0;
}

double perPixelBytes(const OutputFormat& format, const Job& job, const MediaInfo& input) {
    if (input.width <= 0 || input.height <= 0 || !input.frameRate.isKnown()) {
        return 0.0;
    }
    const FrameSize frame = format.frameShape == FrameShape::Proxy
                                ? proxyFrameSize(input.width, input.height)
                                : FrameSize{input.width, input.height};
    return double(frame.width) * frame.height * input.frameRate.value() * input.durationSeconds *
               format.bytesPerPixel +
           pcmBytes(job, input);
}

// A size no file could have (or none at all, from an infinite length) means the probe's
// length or frame is wrong, not that the output is that large: it is no estimate.
qint64 asEstimate(double bytes) {
    return bytes >= 0.0 && bytes < LargestBytes ? qint64(bytes) : 0;
}

} // namespace

qint64 estimateOutputBytes(const Job& job, const MediaInfo& input) {
    if (!input.readable || input.durationSeconds <= 0.0) {
        return 0;
    }
    // A job with no format picked writes the container of its kind's first format.
    const OutputFormat& format = job.format ? *job.format : defaultOutputFormat(job.kind);
    if (format.videoKbps > 0) {
        return asEstimate(fixedRateBytes(format, input));
    }
    if (format.bytesPerPixel > 0.0) {
        return asEstimate(perPixelBytes(format, job, input));
    }
    return input.sizeBytes > 0 ? asEstimate(double(input.sizeBytes) + pcmBytes(job, input)) : 0;
}

// At most the largest size, which no file system has free.
qint64 requiredBytes(qint64 estimate) {
    const double required = double(estimate) * MarginFactor + double(MarginBytes);
    return required < LargestBytes ? qint64(required) : std::numeric_limits<qint64>::max();
}

QString diskSpaceProblem(qint64 required, qint64 freeBytes) {
    if (required <= 0 || freeBytes < 0 || freeBytes >= required) {
        return {};
    }
    return QStringLiteral("not enough disk space: needs about %1, %2 free")
        .arg(readableSize(required), readableSize(freeBytes));
}

qint64 fileSystemFreeBytes(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

QString readableSize(qint64 bytes) {
    static const std::array<const char*, 4> Units = {"kB", "MB", "GB", "TB"};
    if (bytes < 1000) {
        return QStringLiteral("%1 bytes").arg(bytes);
    }
    auto value = double(bytes);
    std::size_t unit = 0;
    for (value /= 1000.0; value >= 1000.0 && unit + 1 < Units.size(); value /= 1000.0) {
        ++unit;
    }
    const int decimals = value < 10.0 ? 1 : 0;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(Units[unit]);
}

} // namespace Reelprep
