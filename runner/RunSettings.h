#pragma once

#include "JobLog.h"

#include <QString>
#include <chrono>

namespace Reelprep {

// How a run is carried out. The defaults are the ones the window uses.
struct RunSettings {
    // Found on PATH unless it holds a "/".
    QString ffmpegProgram = QStringLiteral("ffmpeg");
    int headerLineCount = JobLog::HeaderLinesWithAudio;
    // Time ffmpeg gets to finish after SIGTERM before it is killed.
    std::chrono::milliseconds stopGracePeriod{5000};
    // Log text is handed over at most this often, so a flood of lines never floods the receiver.
    std::chrono::milliseconds logBatchInterval{40};

    static int headerLinesFor(bool noAudio) {
        return noAudio ? JobLog::HeaderLinesWithoutAudio : JobLog::HeaderLinesWithAudio;
    }
};

} // namespace Reelprep
