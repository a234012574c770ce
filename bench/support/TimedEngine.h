#pragma once

#include "Job.h"
#include "engine/JobRunner.h"
#include "engine/RunSettings.h"
#include "engine/RunSummary.h"

#include <QList>

// Runs jobs through the real JobRunner, as the window does, and times each run from the call
// to ExecuteJobsList until runFinished arrives. The log text is counted, not kept. Use on the
// thread that owns the QCoreApplication; run() spins its event loop and returns when the run
// has finished.
class TimedEngine {
public:
    struct Run {
        double seconds = 0;
        qint64 logCharacters = 0;
        Reelprep::RunSummary summary;
    };

    Run run(const QList<Reelprep::Job>& jobs, const Reelprep::RunSettings& settings = {});

private:
    Reelprep::JobRunner m_runner;
};
