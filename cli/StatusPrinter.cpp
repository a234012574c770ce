#include "StatusPrinter.h"

#include <QFileInfo>
#include <QStringList>
#include <chrono>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace Reelprep {

namespace {

constexpr std::chrono::seconds ClockTick{1};
const QString EraseToEndOfLine = QStringLiteral("\x1b[K");

QString kindName(JobKind kind) {
    switch (kind) {
    case JobKind::Plain:
        return QStringLiteral("plain");
    case JobKind::HQ:
        return QStringLiteral("HQ");
    case JobKind::LQ:
        return QStringLiteral("LQ");
    }
    return {};
}

QString outcomeName(JobOutcome outcome) {
    switch (outcome) {
    case JobOutcome::Succeeded:
        return QStringLiteral("done");
    case JobOutcome::SucceededWithWarnings:
        return QStringLiteral("done with warnings");
    case JobOutcome::Failed:
        return QStringLiteral("FAILED");
    case JobOutcome::Skipped:
        return QStringLiteral("skipped");
    case JobOutcome::Stopped:
        return QStringLiteral("stopped");
    }
    return {};
}

// The terminal's width, so the status line never wraps (a wrapped line cannot be redrawn
// with "\r"); 80 when it cannot be told.
int terminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

} // namespace

StatusPrinter::StatusPrinter(std::FILE* stream, Mode mode)
    : m_stream(stream), m_mode(std::move(mode)) {
    QObject::connect(&m_clockTick, &QTimer::timeout, &m_clockTick, [this] { showStatus(); });
}

void StatusPrinter::problem(const QString& text) {
    printLine(text);
    showStatus();
}

void StatusPrinter::note(const QString& text) {
    if (!m_mode.quiet) {
        problem(text);
    }
}

void StatusPrinter::follow(const JobRunner& runner, QFile& log, const QObject* context) {
    QObject::connect(&runner, &JobRunner::jobStarted, context,
                     [this](int index) { jobStarted(index); });
    QObject::connect(&runner, &JobRunner::jobProgress, context,
                     [this](int index, double fraction) { jobProgress(index, fraction); });
    QObject::connect(&runner, &JobRunner::logText, context, [this, &log](const QString& text) {
        if (log.isOpen()) {
            log.write(text.toUtf8());
            log.flush();
        }
        logText(text);
    });
    QObject::connect(&runner, &JobRunner::jobFinished, context,
                     [this](const JobResult& result) { jobFinished(result); });
}

void StatusPrinter::start(const QList<Job>& jobs, const RunSettings& settings) {
    m_jobs = jobs;
    m_live.start(jobs, settings);
    if (m_mode.terminal && !m_mode.quiet) {
        m_clockTick.start(ClockTick);
    }
}

void StatusPrinter::jobStarted(int index) {
    m_live.jobStarted(index);
    showStatus();
}

void StatusPrinter::jobProgress(int index, double fraction) {
    if (m_live.jobProgress(index, fraction)) {
        showStatus();
    }
}

void StatusPrinter::logText(const QString& text) {
    if (m_mode.verbose) {
        clearStatus();
        write(text);
        showStatus();
    }
}

// "[2/6] done: /v/AVI_HQ/clip_hq.avi", with the reason after a colon where there is one and
// what the output cannot carry in brackets.
void StatusPrinter::jobFinished(const JobResult& result) {
    m_live.jobFinished(result);
    if (m_mode.quiet && result.outcome != JobOutcome::Failed) {
        return;
    }
    QString line = QStringLiteral("%1 %2: %3")
                       .arg(counter(result.index), outcomeName(result.outcome),
                            m_jobs.at(result.index).output);
    if (!result.reason.isEmpty()) {
        line += QStringLiteral(": ") + result.reason;
    }
    // Not a failure: said beside the outcome, in the same line, so a job list's log keeps it.
    if (!result.lostNote.isEmpty()) {
        line += QStringLiteral(" (") + result.lostNote + QLatin1Char(')');
    }
    printLine(line);
    showStatus();
}

void StatusPrinter::runFinished(const RunSummary& summary) {
    m_clockTick.stop();
    m_live.finish();
    clearStatus();
    if (!m_mode.quiet || !summary.fatalError.isEmpty()) {
        write(summary.endMessage(detailsPlace()) + QLatin1Char('\n'));
    }
}

QString StatusPrinter::detailsPlace() const {
    if (!m_mode.logFile.isEmpty()) {
        return QLatin1Char('"') + m_mode.logFile + QLatin1Char('"');
    }
    // The end message is printed only when not quiet, below every job's line and its reason.
    return QStringLiteral("the lines above");
}

QString StatusPrinter::counter(int index) const {
    return QStringLiteral("[%1/%2]").arg(index + 1).arg(m_jobs.size());
}

// The percent and the time left are the whole run's, as the window's; the job named is the
// earliest under way.
QString StatusPrinter::statusLine() const {
    const int current = m_live.shownIndex();
    const int running = int(m_live.runningPercents().size());
    const Job& job = m_jobs.at(current);
    QStringList parts;
    if (running > 1) {
        parts << QStringLiteral("(+%1 more running)").arg(running - 1);
    }
    parts << QStringLiteral("- %1% of the run").arg(m_live.runPercent());
    if (const QString left = m_live.timeLeftText(); !left.isEmpty()) {
        parts << QStringLiteral("- ") + left;
    }
    const QString head = counter(current) + QLatin1Char(' ');
    const QString tail =
        QLatin1Char(' ') + kindName(job.kind) + QLatin1Char(' ') + parts.join(QLatin1Char(' '));
    // The file name gives way first, from its front, so the line fits the terminal.
    const qsizetype room = terminalColumns(m_stream) - 1 - head.size() - tail.size();
    QString name = QFileInfo(job.input).fileName();
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (name.size() > room) {
        name = QStringLiteral("...") + name.right(std::max<qsizetype>(room - 3, 0));
    }
    return head + name + tail;
}

void StatusPrinter::showStatus() {
    if (!m_mode.terminal || m_mode.quiet || m_live.runningPercents().isEmpty()) {
        return;
    }
    write(QLatin1Char('\r') + statusLine() + EraseToEndOfLine);
    m_statusShown = true;
}

void StatusPrinter::status(const QString& text) {
    if (!m_mode.terminal || m_mode.quiet) {
        return;
    }
    write(QLatin1Char('\r') + text + EraseToEndOfLine);
    m_statusShown = true;
}

void StatusPrinter::printLine(const QString& text) {
    clearStatus();
    write(text + QLatin1Char('\n'));
}

void StatusPrinter::clearStatus() {
    if (m_statusShown) {
        write(QLatin1Char('\r') + EraseToEndOfLine);
        m_statusShown = false;
    }
}

void StatusPrinter::write(const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), m_stream);
    std::fflush(m_stream);
}

} // namespace Reelprep
