#pragma once

#include "checks/CheckSettings.h"
#include "ffmpeg/FfmpegSettings.h"

#include <QThread>
#include <algorithm>
#include <chrono>

namespace Reelprep {

// How a run is carried out: how ffmpeg is started and stopped (FfmpegSettings), how inputs
// and outputs are probed (CheckSettings), and how the jobs are taken up. The defaults are the
// ones the window uses.
struct RunSettings : FfmpegSettings, CheckSettings {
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
    // How many segments a clip whose output codes every frame on its own is cut into, to be
    // encoded by several ffmpeg at once (SegmentedConversion): AutomaticSegments lets the
    // scheduler cut where cores would otherwise sit idle (SegmentBudget), 1 never cuts, more
    // cuts every such clip into that many (as far as its frames go).
    static constexpr int AutomaticSegments = 0;
    int segments = AutomaticSegments;
    // One segment of each job, for a run among others on many machines at once (--segment
    // K/N): the job converts segment `index` (from 0) of the `count` its clip is cut into, and
    // the run that puts the last part in place beside the output joins them. Jobs in a format
    // that is not intra-frame run whole. count 0: whole jobs.
    struct SegmentShare {
        int index = 0;
        int count = 0;
        bool isSet() const { return count > 0; }
    };
    SegmentShare segmentShare;

    // What "auto" stands for: one conversion per processor core. A conversion keeps only part
    // of the cores busy (its HuffYUV and MPEG-1 encoders are single-threaded beside H.264's
    // decoding threads), so one per core fills them; bench/README.md has the measurements.
    static int automaticConversionsAtOnce() { return std::max(1, QThread::idealThreadCount()); }
};

} // namespace Reelprep
