#pragma once

#include "Job.h"

#include <QList>

namespace Reelprep {

// How much of a run's work is done: the one rule behind every percent of a whole run that a
// front end shows (the window's bar, its text, the title and the launcher, reelprep-cli's
// status line). Each job weighs the bytes it reads times its format's cost
// (OutputFormat::cpuSecondsPerSecond, plus what probing and checking cost every job); a
// finished job counts whole (failed and skipped ones too: nothing of them is left to do), a
// stopped one not at all, a running one by how far its ffmpeg is. The run is whole only once
// its last job has finished and none was stopped. Pure bookkeeping, one thread; reads
// the inputs' sizes once, when it is made.
class RunWork {
public:
    explicit RunWork(const QList<Job>& jobs = {});

    // `fraction` 0..1 of the job at `index`; ignored once it has finished.
    void jobProgress(int index, double fraction);
    // `stopped`: it ended before it was done, and counts for nothing.
    void jobFinished(int index, bool stopped);

    // The whole steps of `steps` that are done: `steps` only once every job has finished and
    // none was stopped.
    int doneSteps(int steps) const;
    // doneSteps(100).
    int percent() const { return doneSteps(100); }

    // A job's share of the run's work, before it is set against the others'.
    static double weightOf(const Job& job);
    // weightOf each job, in order.
    const QList<double>& weights() const { return m_weights; }

private:
    double doneWeight() const;

    QList<double> m_weights;
    QList<double> m_fractions; // each job's part done
    QList<bool> m_finished;
    double m_totalWeight = 0.0;
    qsizetype m_wholeCount = 0; // finished and not stopped
};

} // namespace Reelprep
