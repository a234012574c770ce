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
    // An ffmpeg whose position and frame count have not moved for this long (an input on a
    // share that stopped answering, a card pulled) is stopped as a stall; 0: never.
    std::chrono::milliseconds stallTimeout{120000};
};

} // namespace Reelprep
