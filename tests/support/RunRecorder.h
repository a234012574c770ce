#pragma once

#include "JobResult.h"
#include "JobRunner.h"
#include "RunSummary.h"

#include <QList>
#include <QString>

// Collects everything a JobRunner reports during one run, in arrival order.
class RunRecorder {
public:
    explicit RunRecorder(Reelprep::JobRunner& runner);

    // Spins the event loop until runFinished or the timeout; true when the run finished.
    bool waitForRun(int timeoutMs = 120000);

    QString log;
    QList<Reelprep::JobResult> results;
    QList<Reelprep::RunSummary> summaries;
};

// Runs the jobs to their end on a fresh runner and returns what it reported.
struct RunRecord {
    QString log;
    QList<Reelprep::JobResult> results;
    Reelprep::RunSummary summary;
    bool finished = false;
};
RunRecord runToEnd(const QList<Reelprep::Job>& jobs, const Reelprep::RunSettings& settings = {});
