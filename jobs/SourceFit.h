#pragma once

#include "Job.h"
#include "MediaInfo.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

// A job fitted to what its probed input holds: the video option for the source's bit depth,
// 24-bit PCM for a 24-bit PCM source where the format keeps it, a frame rate MPEG-1 can carry,
// and a refusal when the encoder cannot take the frame. Pure; the runner calls it once the
// input has been probed, and a job whose input could not be probed runs as it was built.
struct SourceFit {
    Job job;           // the job to run
    QStringList notes; // lines for the log
    QString refusal;   // why the job must not start, or empty

    static SourceFit of(const Job& job, const MediaInfo& input);
};

// How many audio tracks the job's output keeps when the input has several and the job keeps
// audio: every track ffmpeg can decode; 0 when ffmpeg's own choice of one track stands.
int audioTracksKept(const Job& job, const MediaInfo& input);

// The frame a proxy of a width x height source gets: at most ProxyLongSide on the long side,
// never larger than the source, even sizes; the same scaling as the proxy formats' filter.
struct FrameSize {
    int width = 0;
    int height = 0;
};
FrameSize proxyFrameSize(int width, int height);

} // namespace Reelprep
