#pragma once

#include <QtGlobal>

namespace Reelprep {

struct OutputFormat;

// How many segments a clip is cut into, and how many of their ffmpeg run at once, so that
// cores that would otherwise sit idle take part of it and memory never runs out. A clip is cut
// only where the run leaves cores idle: not while jobs wait that would take them anyway, and not
// where one ffmpeg of the format keeps nearly every core busy by itself
// (OutputFormat::segmentCores). Each segment's ffmpeg gets the format's few threads
// (segmentThreads) and is counted with the memory it holds with them at the clip's frame size
// (segmentMegabytes); as many run as fill the cores, one part each. Pure, but for
// availableMemory().
class SegmentBudget {
public:
    struct Run {
        int cores = 1;              // the machine's
        int conversionsRunning = 0; // besides this job's
        int jobsWaiting = 0;        // after this one
        int conversionsAtOnce = 1;
        qint64 memoryAvailable = -1; // bytes; negative: unknown
        // Memory holds the clip's parts (MemoryPartFolder): the join writes the picture once.
        bool partsInMemory = false;
    };
    struct Clip {
        double seconds = 0.0;
        int width = 0;
        int height = 0;
    };
    struct Cut {
        int parts = 1;
        int atOnce = 1;
        // The threads each segment's ffmpeg is given (OutputFormat::segmentThreads): as many
        // segments as fill the cores, each with few threads, spend less CPU than one ffmpeg
        // with them all.
        int threadsEach = 0;
    };

    // What `requested` (RunSettings::segments) comes to for this clip: `requested` parts when
    // given, else the automatic choice; either way no more at once than memory holds.
    static Cut decide(int requested, const OutputFormat& format, const Clip& clip, const Run& run);
    // The bytes one segment's ffmpeg holds at its most for `format` at this frame size with
    // `threads` threads.
    static qint64 segmentBytes(const OutputFormat& format, int width, int height, int threads);
    // What the kernel says could be given to new processes without swapping (MemAvailable),
    // or -1 where it does not say.
    static qint64 availableMemory();

    // A segment shorter than this costs more in starting and seeking than it gains.
    static constexpr double ShortestSegmentSeconds = 2.0;
    // The share of the available memory segments may take: the rest is for everything else.
    static constexpr double MemoryShare = 0.75;
};

} // namespace Reelprep
