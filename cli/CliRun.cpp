#include "CliRun.h"

namespace Reelprep {

CliRun::CliRun(StatusPrinter& printer, QFile& log) : m_printer(printer) {
    m_printer.follow(m_runner, log, &m_loop);
    QObject::connect(&m_runner, &JobRunner::runFinished, &m_loop,
                     [this](const RunSummary& summary) { onRunFinished(summary); });
    QObject::connect(&m_signals, &TerminationSignals::received, &m_loop,
                     [this] { onTerminationSignal(); });
}

ExitStatus CliRun::exec(const QList<Job>& jobs, const RunSettings& settings) {
    m_printer.start(jobs, settings);
    m_runner.ExecuteJobsList(jobs, settings);
    return ExitStatus(m_loop.exec());
}

// The runner's destructor, reached once exec() returns, kills a running ffmpeg and removes its
// partial file; the first signal lets the run end in order instead.
void CliRun::onTerminationSignal() {
    if (m_interrupted) {
        m_loop.exit(ExitInterrupted);
        return;
    }
    m_interrupted = true;
    m_runner.stop();
}

void CliRun::onRunFinished(const RunSummary& summary) {
    m_printer.runFinished(summary);
    if (m_interrupted) {
        m_loop.exit(ExitInterrupted);
    } else if (summary.failed > 0 || !summary.fatalError.isEmpty() || summary.stopped) {
        m_loop.exit(ExitFailure);
    } else {
        m_loop.exit(ExitSuccess);
    }
}

} // namespace Reelprep
