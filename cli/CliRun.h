#pragma once

#include "ExitStatus.h"
#include "Job.h"
#include "StatusPrinter.h"
#include "TerminationSignals.h"
#include "engine/JobRunner.h"
#include "engine/RunSettings.h"

#include <QEventLoop>
#include <QFile>
#include <QList>

namespace Reelprep {

// Runs a job table to its end through the engine's JobRunner, shows what it reports through
// `printer` and appends the log text to `log` (when open). SIGINT, SIGTERM and SIGHUP stop the
// run as Stop does (the running ffmpeg ended, its partial file removed); a second one ends it
// at once, with the same cleanup. Main thread only; exec() blocks in an event loop of its own.
class CliRun {
public:
    CliRun(StatusPrinter& printer, QFile& log);

    ExitStatus exec(const QList<Job>& jobs, const RunSettings& settings);

private:
    void onTerminationSignal();
    void onRunFinished(const RunSummary& summary);

    StatusPrinter& m_printer;
    QEventLoop m_loop;
    JobRunner m_runner;
    TerminationSignals m_signals;
    bool m_interrupted = false;
};

} // namespace Reelprep
