#pragma once

#include <QString>
#include <chrono>

namespace Reelprep {

// How ffmpeg is started and stopped.
struct FfmpegSettings {
    // Found on PATH unless it holds a "/".
    QString ffmpegProgram = QStringLiteral("ffmpeg");
    // Time ffmpeg gets to finish after SIGTERM before it is killed.
    std::chrono::milliseconds stopGracePeriod{5000};
};

} // namespace Reelprep
