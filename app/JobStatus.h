#pragma once

#include "engine/JobRunner.h"

#include <QList>
#include <QString>

namespace Reelprep {

// What the file list shows of one job of a run: its state and, where it has them, how far it
// is and why it ended as it did. Plain data; the window keeps one per job.
struct JobStatus {
    enum class State { Queued, Running, Done, DoneWithWarnings, Failed, Skipped, Stopped };

    State state = State::Queued;
    int percent = -1;   // while running: how far, or -1 when the input's length is unknown
    QString reason;     // the runner's reason for a finished job, if it gave one
    QString lostNote{}; // what the output cannot carry of its input, if anything

    static JobStatus finished(const JobResult& result);

    // How much a state says about its file; a file with several jobs shows the highest.
    // Problems come first, so they stay in sight once the run moves on: failed > stopped >
    // done with warnings. Then what is still going on: running > queued. Last the quiet ends:
    // skipped > done, so a file reads done only once every one of its jobs is.
    static int severity(State state);
    // The job whose state ranks highest; the earliest of those on a tie. Not for an empty list.
    static JobStatus worstOf(const QList<JobStatus>& statuses);

    // "Running: 37%", "Failed: <reason>", "Done".
    QString description() const;
    // Short and lower case, for one line among several: "running, 37%", "failed".
    QString brief() const;
};

} // namespace Reelprep
