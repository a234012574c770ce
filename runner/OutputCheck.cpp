#include "OutputCheck.h"

#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

constexpr double MinimumToleranceSeconds = 0.5;
constexpr double RelativeTolerance = 0.02;

QString seconds(double value) {
    return QString::number(value, 'f', 2) + QStringLiteral(" s");
}

} // namespace

QString outputProblem(const MediaInfo& output, const QString& prober, const MediaInfo& input,
                      const OutputExpectations& expected) {
    if (!output.readable) {
        return QStringLiteral("%1 cannot read it (%2)").arg(prober, output.problem);
    }
    if (!output.hasVideo) {
        return QStringLiteral("it has no video stream");
    }
    if (!expected.videoCodec.isEmpty() && output.videoCodec != expected.videoCodec) {
        return QStringLiteral("its video is %1, not %2")
            .arg(output.videoCodec, expected.videoCodec);
    }
    if (expected.audioTracks > 0 && output.audioTrackCodecs.size() != expected.audioTracks) {
        return QStringLiteral("it has %1 audio tracks, not the input's %2")
            .arg(output.audioTrackCodecs.size())
            .arg(expected.audioTracks);
    }
    if (expected.audio && !output.hasAudio) {
        return QStringLiteral("it has no audio stream although the input has one");
    }
    if (input.durationSeconds > 0.0) {
        const double tolerance =
            std::max(MinimumToleranceSeconds, RelativeTolerance * input.durationSeconds);
        if (std::abs(output.durationSeconds - input.durationSeconds) > tolerance) {
            return QStringLiteral("it lasts %1, the input %2")
                .arg(seconds(output.durationSeconds), seconds(input.durationSeconds));
        }
    }
    return {};
}

} // namespace Reelprep
