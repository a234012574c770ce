#include "OutputCheck.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Reelprep {

namespace {

constexpr double MinimumToleranceSeconds = 0.5;
// One frame, and what the probers' rounding of seconds to microseconds can add to it.
constexpr double OneFrame = 1.0 + 1e-3;
constexpr double RelativeTolerance = 0.02;

QString seconds(double value) {
    return QString::number(value, 'f', 2) + QStringLiteral(" s");
}

bool portrait(int width, int height) {
    return height > width;
}

QString orientationProblem(const MediaInfo& output, const OutputExpectations& expected) {
    if (!expected.upright) {
        return {};
    }
    if (output.rotation % 360 != 0) {
        return QStringLiteral("it is flagged as turned by %1 degrees instead of written upright")
            .arg(output.rotation);
    }
    // Only portrait against landscape is compared, so scaling passes: for an input shown
    // 1080x1920, 720x1280 is accepted and 1280x720 is not. A square input has no orientation to
    // lose.
    const bool square = expected.shownWidth == expected.shownHeight;
    if (expected.shownWidth <= 0 || square || output.width <= 0 ||
        portrait(output.width, output.height) ==
            portrait(expected.shownWidth, expected.shownHeight)) {
        return {};
    }
    return QStringLiteral("its picture is %1x%2, but the input is shown %3x%4")
        .arg(output.width)
        .arg(output.height)
        .arg(expected.shownWidth)
        .arg(expected.shownHeight);
}

// Only where both files count their frames over the whole stream (MP4, MOV, AVI): a count read
// from the start of a file says nothing of its end.
QString frameCountProblem(const MediaInfo& output, const OutputExpectations& expected) {
    if (expected.videoSeconds <= 0.0 || !output.framesIndexed || !output.frameRate.isKnown()) {
        return expected.wholeFramesRequired
                   ? QStringLiteral("its frames cannot be counted against the input's")
                   : QString();
    }
    const double rate = output.frameRate.value();
    const double shownSeconds =
        expected.pictureSeconds > 0.0 ? expected.pictureSeconds : expected.videoSeconds;
    // The count may lie anywhere between the indexed and the shown length, give or take a frame.
    // With 10 s indexed, 9.5 s shown and 25 fps these are 250 and 237.5, so 237 to 251 frames
    // pass.
    const double indexed = expected.videoSeconds * rate;
    const double shown = shownSeconds * rate;
    const auto count = double(output.frameCount);
    if (count >= std::min(indexed, shown) - OneFrame &&
        count <= std::max(indexed, shown) + OneFrame) {
        return {};
    }
    return QStringLiteral("it has %1 frames, but %2 of video at %3 fps make %4")
        .arg(output.frameCount)
        .arg(seconds(shownSeconds), output.frameRate.text())
        .arg(std::lround(shown));
}

// The fewest frames the conversion is to write: a copy its input's, a transcode what the shorter
// of its input's spans holds at the output's rate; nothing where not known.
std::optional<double> fewestFramesToWrite(const MediaInfo& output,
                                          const OutputExpectations& expected) {
    if (expected.framesCopied > 0) {
        return double(expected.framesCopied);
    }
    if (expected.videoSeconds <= 0.0 || !output.frameRate.isKnown()) {
        return std::nullopt;
    }
    const double shownSeconds =
        expected.pictureSeconds > 0.0 ? expected.pictureSeconds : expected.videoSeconds;
    return std::min(expected.videoSeconds, shownSeconds) * output.frameRate.value();
}

// What ffmpeg said it wrote; for a copy where it did not say (an output of decode once but the
// first), the packets its index counts; -1: not known.
qint64 framesWritten(const MediaInfo& output, const OutputExpectations& expected) {
    if (expected.framesWritten >= 0) {
        return expected.framesWritten;
    }
    return expected.framesCopied > 0 && output.framesIndexed ? output.frameCount : -1;
}

// Frames lost on the way (reads that failed, packets the decoder dropped) show in what ffmpeg
// wrote, in a container without an index too, however long the sound runs on.
QString writtenFramesProblem(const MediaInfo& output, const OutputExpectations& expected) {
    const qint64 written = framesWritten(output, expected);
    const std::optional<double> fewest = fewestFramesToWrite(output, expected);
    if (written < 0 || !fewest || double(written) >= *fewest - OneFrame) {
        return {};
    }
    return QStringLiteral("ffmpeg wrote %1 frames of its picture, but the conversion was to "
                          "write %2")
        .arg(written)
        .arg(std::lround(*fewest));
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
    if (expected.audioTracks > 0 && output.audioTracks.size() != expected.audioTracks) {
        return QStringLiteral("it has %1 audio tracks, not the input's %2")
            .arg(output.audioTracks.size())
            .arg(expected.audioTracks);
    }
    if (expected.audio && !output.hasAudio) {
        return QStringLiteral("it has no audio stream although the input has one");
    }
    if (QString problem = orientationProblem(output, expected); !problem.isEmpty()) {
        return problem;
    }
    if (input.durationSeconds > 0.0) {
        const double tolerance =
            std::max(MinimumToleranceSeconds, RelativeTolerance * input.durationSeconds);
        if (std::abs(output.durationSeconds - input.durationSeconds) > tolerance) {
            return QStringLiteral("it lasts %1, the input %2")
                .arg(seconds(output.durationSeconds), seconds(input.durationSeconds));
        }
    }
    if (QString problem = writtenFramesProblem(output, expected); !problem.isEmpty()) {
        return problem;
    }
    return frameCountProblem(output, expected);
}

} // namespace Reelprep
