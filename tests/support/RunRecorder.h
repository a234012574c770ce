#pragma once

#include "engine/JobResult.h"
#include "engine/JobRunner.h"
#include "engine/RunSummary.h"

#include <QList>
#include <QString>

// Collects everything a JobRunner reports during one run, in arrival order.
class RunRecorder {
public:
    explicit RunRecorder(Reelprep::JobRunner& runner);

    // Spins the event loop until runFinished or the timeout; true when the run finished.
    bool waitForRun(int timeoutMs = 120000);

    QString log;
    // In table order, though a job may finish before an earlier one.
    QList<Reelprep::JobResult> results;
    QList<Reelprep::RunSummary> summaries;
    // "started 0", "progress 0 39" (whole percent), "finished 0", in arrival order.
    QStringList events;
};

// Runs the jobs to their end on a fresh runner and returns what it reported.
struct RunRecord {
    QString log;
    QList<Reelprep::JobResult> results; // in table order
    QStringList events;
    Reelprep::RunSummary summary;
    bool finished = false;
};
// The command the log shows for a job of a clip at `framesPerSecond` (the test clips' 25 by
// default): a copy states the clip's rate, as the runner fits it once the clip is probed.
QString shownCommand(const Reelprep::Job& job, int framesPerSecond = 25);

RunRecord runToEnd(const QList<Reelprep::Job>& jobs, const Reelprep::RunSettings& settings = {});
