/*
 * Estimates how many bytes a job will write and words the refusal when the disk has less room. The
 * estimate comes from a fixed bit rate, from a cost per pixel or from the input's own size,
 * whichever the format allows first. The caller adds the margin with requiredBytes() and passes
 * the sum to diskSpaceProblem() with the free space. An estimate of 0 and a negative free space
 * both mean "not known".
 */
#include "DiskGuard.h"

#include "OutputFormat.h"
#include "SourceFit.h"
#include "VideoOption.h"

#include <QStorageInfo>
#include <algorithm>
#include <array>

namespace Reelprep {

namespace {

// The MPEG program stream's packet headers add about 2 % to the video and audio bit rates.
constexpr int LQMuxKbps = 72;
constexpr double PcmBytesPerSample = 2.0;
constexpr double MarginFactor = 1.1;
constexpr qint64 MarginBytes = 64LL * 1024 * 1024;

bool keepsAudio(const Job& job, const MediaInfo& input) {
    return input.hasAudio && job.keepsAudio;
}

double pcmBytes(const Job& job, const MediaInfo& input) {
    if (!keepsAudio(job, input)) {
        return 0.0;
    }
    // Audio that is kept counts as one track at least, even when the track count comes back as 0.
    const int tracks = std::max(1, audioTracksKept(job, input));
    return input.durationSeconds * input.audioSampleRate * input.audioChannels * tracks *
           PcmBytesPerSample;
}

// The audio rate is counted for a silent input too, which errs towards more space. At 1000 kbit/s
// in total, an hour takes 3600 * 1000 * 1000 / 8 = 450,000,000 bytes.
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

} // namespace

qint64 estimateOutputBytes(const Job& job, const MediaInfo& input) {
    if (!input.readable || input.durationSeconds <= 0.0) {
        return 0;
    }
    // A job with no format picked writes the container of its kind's first format.
    const OutputFormat& format = job.format ? *job.format : defaultOutputFormat(job.kind);
    if (format.videoKbps > 0) {
        return qint64(fixedRateBytes(format, input));
    }
    if (format.bytesPerPixel > 0.0) {
        return qint64(perPixelBytes(format, job, input));
    }
    // With neither rate set, the output is taken to be as large as the input, plus the kept sound
    // as PCM.
    return input.sizeBytes > 0 ? qint64(double(input.sizeBytes) + pcmBytes(job, input)) : 0;
}

// An estimate of 1,000,000,000 becomes 1,100,000,000 + 67,108,864 = 1,167,108,864. An estimate of
// 0 still gives 64 MiB, so an unknown one must be sorted out before this call.
qint64 requiredBytes(qint64 estimate) {
    return qint64(double(estimate) * MarginFactor) + MarginBytes;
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
    // Decimal units: 1,167,108,864 is divided three times, down to 1.167 with unit 2, and reads
    // "1.2 GB".
    for (value /= 1000.0; value >= 1000.0 && unit + 1 < Units.size(); value /= 1000.0) {
        ++unit;
    }
    const int decimals = value < 10.0 ? 1 : 0;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(Units[unit]);
}

} // namespace Reelprep
