#pragma once

#include "FrameRate.h"
#include "Job.h"
#include "MediaInfo.h"
#include "SegmentPlan.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

// The ffmpeg commands of a conversion run in segments (SegmentPlan): one per segment, which
// writes exactly the segment's frames, picture only, into a part file, and the join, which
// copies the parts' pictures in order into the job's output and writes the sound, the tags and
// the rest from the whole input as the job's own command does. Built from the job's argument
// vector as fitted to its input (SourceFit), word by word: no name can add an option. Pure.
//
// Each segment reads the input with its timestamps as the single pass sees them (-copyts from
// the file's start), from the keyframe it seeks to, and puts its frames on the conversion's
// constant-rate timeline (the fps filter, which a variable-rate job has already) before it
// selects its own by their place there: every segment cuts the same timeline as the single
// pass, whatever the source's timestamps.
class SegmentCommand {
public:
    // `job`: as fitted to its input; `rate`: the rate it is written at (a variable-rate clip's
    // constant one); `firstSlot`: the timeline's frame that shows the clip's first picture,
    // from the file's start (a video that starts after the sound: not 0).
    SegmentCommand(Job job, const FrameRate& rate, qint64 firstSlot = 0);

    // The arguments that write `segment` into `partPath`. `openEnd`: the last segment, which
    // takes every frame from its first on, as many as the single pass writes. `threads`: the
    // decoder's and the encoder's (several segments at once share the cores); 0: ffmpeg's own.
    QStringList segmentArguments(const Segment& segment, const QString& partPath,
                                 bool openEnd = false, int threads = 0) const;
    // One ffmpeg that decodes `segment` once and writes it for each of `commands` (one input,
    // one rate and one plan for all) into its `partPaths` entry, in the same order.
    static QStringList sharedSegmentArguments(const QList<SegmentCommand>& commands,
                                              const Segment& segment, const QStringList& partPaths,
                                              bool openEnd = false, int threads = 0);
    // The arguments that join `partPaths`, in order, into `output`; `partFrames`: the frames
    // each holds, which give the concat demuxer each part's exact length (a container's own is
    // rounded: .mov to the millisecond, and the pictures after it would move).
    QStringList joinArguments(const QStringList& partPaths, const QList<qint64>& partFrames,
                              const QString& output) const;

    // The constant rate `job` (fitted to `input`) is written at: the fps filter's where its
    // filters end with one (a variable-rate clip), else the input's.
    static FrameRate writtenRate(const Job& job, const MediaInfo& input);

    // Whether `input` says how many frames the single pass writes before it runs: a
    // constant-rate clip whose container counts them. Elsewhere the last segment ends open.
    static bool framesCounted(const MediaInfo& input);
    // The frames the single pass writes: the counted ones, else the clip's length on the
    // timeline of `rate`.
    static qint64 timelineFrames(const MediaInfo& input, const FrameRate& rate);

    // The frames before a segment's first that its filters read: 1 behind a deinterlacer.
    static int framesLookedBehind(const Job& job);

    // The file segment `number` (from 1) of `count` is written to, beside `basePath` (the
    // output's partial file): "clip_hq.reelprep-partial.segment-02-of-08.mkv". Marked partial:
    // it is never listed as an input.
    static QString partPath(const QString& basePath, int number, int count);

private:
    QStringList segmentInputArguments(const Segment& segment, int threads) const;
    QStringList segmentOutputArguments(const Segment& segment, const QString& partPath,
                                       bool openEnd, int threads) const;
    QStringList inputWords() const;
    QStringList optionWords() const;

    Job m_job;
    FrameRate m_rate;
    qint64 m_firstSlot = 0;
};

} // namespace Reelprep
