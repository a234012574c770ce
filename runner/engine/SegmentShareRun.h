#pragma once

#include "Job.h"
#include "RunSettings.h"
#include "staging/SegmentRendezvous.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Reelprep {

// A job's share of a conversion that many runs carry out together, on any machines that see
// its output's folder, each converting one segment (--segment K/N): where this run's segment
// is written, its checked part put in place, and whether this run is the one to join the parts
// (SegmentRendezvous). The segment's ffmpeg and the join are the JobPipeline's to run. Blocks
// on the disk only; the runner's thread.
class SegmentShareRun {
public:
    SegmentShareRun(Job job, RunSettings::SegmentShare share, bool replacesOutput);

    // Before the segment is converted: the meeting folder, under the plan of this job. Returns
    // why it cannot be used, or an empty string.
    QString open();
    // Whether the join is over already: the run has nothing left to do.
    bool joinIsOver() const { return m_rendezvous->joinIsOver(); }
    // Where this run's segment is written: a name of its own in the folder, which the
    // segment's conversion writes its part beside.
    QString writingPath() const;
    // Segment `index` of `share`, from 0, and how many segments the runs cut the clip into.
    int index() const { return m_share.index; }

    enum class Next {
        Wait, // the part is in place; another run's part is the last
        Join, // this run joins parts(): then joined() or joinFailed()
        Done, // another run joins, or joined
        Fail, // reason() says why
    };
    // After the segment's conversion wrote its checked part of `frames` at `written`, the clip
    // cut into `segments` (fewer than asked for a short clip): puts it in place and takes the
    // turn.
    Next afterSegment(const QString& written, qint64 frames, int segments);
    // A clip cut into fewer segments than this run's: nothing for it to convert.
    Next withoutSegment(int segments);
    // What to report for the turn.
    const QString& reason() const { return m_reason; }
    // After Join: every part, in order, and the frames each holds.
    QStringList parts() const;
    QList<qint64> partFrames() const;

    // The joined output is committed: the folder goes.
    void joined();
    // The join failed or was stopped: the parts stay for a run again.
    void joinFailed();

private:
    Next turn();
    QByteArray plan() const;

    Job m_job;
    RunSettings::SegmentShare m_share;
    bool m_replacesOutput;
    std::optional<SegmentRendezvous> m_rendezvous;
    int m_segments;
    QString m_reason;
};

} // namespace Reelprep
