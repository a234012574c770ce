#pragma once

#include "DiskGuard.h"
#include "JobLog.h"

#include <QString>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <functional>

namespace Reelprep {

// How a run is carried out. The defaults are the ones the window uses.
struct RunSettings {
    // Found on PATH unless it holds a "/".
    QString ffmpegProgram = QStringLiteral("ffmpeg");
    // Probes each input before its job (disk space, frame rate) and checks each output after
    // it. Found like ffmpeg; when it cannot be started, the run goes on without these checks
    // and the log says so once. Empty turns the checks off without a word (for tests that
    // stand a fake in for ffmpeg).
    QString ffprobeProgram = QStringLiteral("ffprobe");
    // reelprep-probe (ProbeHelper::locate()), which answers for every file in one process
    // instead of an ffprobe per file. The front ends set it; empty: ffprobe per file.
    QString probeHelperProgram;
    // How long one file's probe may take before the runner gives up on it.
    std::chrono::milliseconds probeTimeout{30000};
    int headerLineCount = JobLog::HeaderLinesWithAudio;
    // Time ffmpeg gets to finish after SIGTERM before it is killed.
    std::chrono::milliseconds stopGracePeriod{5000};
    // Log text is handed over at most this often, so a flood of lines never floods the receiver.
    std::chrono::milliseconds logBatchInterval{40};
    // False: a job whose output exists is skipped and the file left alone. True: the job runs
    // and the old file is replaced only once the new one is complete and checked.
    bool overwriteExisting = false;
    // How many ffmpeg run at once; values below 1 count as 1. Output checks come on top: a
    // job's output is checked while the next conversion already runs.
    int conversionsAtOnce = 1;
    // True: a file's jobs that need converting share one ffmpeg, which reads the file once and
    // writes all their outputs (SharedDecode); it takes one of the conversions at once.
    bool decodeOnce = false;
    // Bytes free on the file system holding the given folder; negative when unknown. Called on
    // the runner's thread before each job that looks at its input.
    std::function<qint64(const QString& folder)> freeBytes = fileSystemFreeBytes;

    // What "auto" stands for: one conversion per processor core. A conversion keeps only part
    // of the cores busy (its HuffYUV and MPEG-1 encoders are single-threaded beside H.264's
    // decoding threads), so one per core fills them; bench/README.md has the measurements.
    static int automaticConversionsAtOnce() { return std::max(1, QThread::idealThreadCount()); }

    static int headerLinesFor(bool noAudio) {
        return noAudio ? JobLog::HeaderLinesWithoutAudio : JobLog::HeaderLinesWithAudio;
    }
};

} // namespace Reelprep
