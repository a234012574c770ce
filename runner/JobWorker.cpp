#include "JobWorker.h"

#include <QFileInfo>

namespace Reelprep {

namespace {

const QString InstallHint = QStringLiteral(
    "Install ffmpeg (on Debian or Ubuntu: sudo apt-get install ffmpeg) and make sure it is on "
    "the PATH, then run again.");

QString failureReason(int exitCode, QProcess::ExitStatus exitStatus) {
    if (exitStatus == QProcess::CrashExit) {
        return QStringLiteral("ffmpeg crashed (signal %1)").arg(exitCode);
    }
    return QStringLiteral("ffmpeg exited with code %1").arg(exitCode);
}

QString outcomeNote(JobOutcome outcome, const QString& reason) {
    switch (outcome) {
    case JobOutcome::Succeeded:
        return {};
    case JobOutcome::Failed:
        return QStringLiteral("FAILED: ") + reason;
    case JobOutcome::Skipped:
        return QStringLiteral("SKIPPED: ") + reason;
    case JobOutcome::Stopped:
        return QStringLiteral("STOPPED: ") + reason;
    }
    return {};
}

} // namespace

JobWorker::JobWorker(QObject* parent) : QObject(parent), m_decoder(QStringDecoder::Utf8) {
    m_flushTimer.setSingleShot(true);
    m_killTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &JobWorker::flushLog);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process) {
            m_process->kill();
        }
    });
}

void JobWorker::run(const QList<Job>& jobs, const RunSettings& settings) {
    m_jobs = jobs;
    m_settings = settings;
    m_summary = RunSummary{};
    m_summary.jobCount = int(jobs.size());
    m_current = -1;
    m_running = true;
    m_stopRequested = false;
    m_jobLog = JobLog(settings.headerLineCount);
    startNextJob();
}

void JobWorker::stop() {
    if (!m_running) {
        return;
    }
    m_stopRequested = true;
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        m_killTimer.start(m_settings.stopGracePeriod);
    }
}

void JobWorker::abort() {
    m_stopRequested = true;
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(-1);
    }
    m_flushTimer.stop();
    m_killTimer.stop();
}

// Jobs that need no ffmpeg (skipped, or unable to run) are settled in this loop rather than
// by recursion, so a long run of them cannot exhaust the stack.
void JobWorker::startNextJob() {
    while (!m_stopRequested && ++m_current < m_jobs.size()) {
        const Job& job = m_jobs.at(m_current);
        appendLog(m_jobLog.begin(job));
        if (!startsWithoutProcess(job)) {
            startProcess(job);
            return;
        }
    }
    finishRun();
}

bool JobWorker::startsWithoutProcess(const Job& job) {
    if (!job.setupError.isEmpty()) {
        finishJob(JobOutcome::Failed, job.setupError + QStringLiteral("; ffmpeg was not started"));
        return true;
    }
    if (QFileInfo::exists(job.output)) {
        finishJob(JobOutcome::Skipped,
                  QStringLiteral("\"%1\" exists, skipped; it was left untouched").arg(job.output));
        return true;
    }
    return false;
}

void JobWorker::startProcess(const Job& job) {
    m_staging.emplace(job.output);
    QStringList arguments = job.arguments;
    arguments.last() = m_staging->temporaryPath();

    m_splitter = LineSplitter();
    m_decoder.resetState();
    m_process = std::make_unique<QProcess>();
    // ffmpeg asks before overwriting and would wait for ever on a terminal; it gets no input.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    connect(m_process.get(), &QProcess::readyReadStandardError, this,
            &JobWorker::onReadyReadStandardError);
    connect(m_process.get(), &QProcess::finished, this, &JobWorker::onProcessFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &JobWorker::onProcessErrorOccurred);
    m_process->start(m_settings.ffmpegProgram, arguments);
}

void JobWorker::onReadyReadStandardError() {
    if (m_process) {
        const QString text = m_decoder.decode(m_process->readAllStandardError());
        logLines(m_splitter.feed(text));
    }
}

void JobWorker::logLines(const QStringList& lines) {
    for (const QString& line : lines) {
        appendLog(m_jobLog.line(line));
    }
}

void JobWorker::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    m_killTimer.stop();
    // The last lines usually say why a conversion failed: read them all before judging.
    onReadyReadStandardError();
    logLines(m_splitter.finish());
    releaseProcess();

    if (m_stopRequested) {
        m_staging->discard();
        finishJob(JobOutcome::Stopped,
                  QStringLiteral("the conversion was stopped; its partial output was removed"));
    } else if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        m_staging->discard();
        finishJob(JobOutcome::Failed, failureReason(exitCode, exitStatus));
    } else if (const QString error = m_staging->commit(); !error.isEmpty()) {
        m_staging->discard();
        finishJob(JobOutcome::Failed, error);
    } else {
        finishJob(JobOutcome::Succeeded, {});
    }
    startNextJob();
}

// Only a failed start comes without finished(); every other error is followed by it.
void JobWorker::onProcessErrorOccurred(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) {
        return;
    }
    const QString reason = QStringLiteral("ffmpeg could not be started (%1). %2")
                               .arg(m_process ? m_process->errorString() : QString(), InstallHint);
    releaseProcess();
    m_staging->discard();
    finishJob(JobOutcome::Failed, reason);
    m_summary.fatalError = reason;
    finishRun();
}

void JobWorker::finishJob(JobOutcome outcome, const QString& reason) {
    appendLog(m_jobLog.end(outcomeNote(outcome, reason)));
    switch (outcome) {
    case JobOutcome::Succeeded:
        ++m_summary.succeeded;
        break;
    case JobOutcome::Failed:
        ++m_summary.failed;
        break;
    case JobOutcome::Skipped:
        ++m_summary.skipped;
        break;
    case JobOutcome::Stopped:
        m_summary.stopped = true;
        break;
    }
    flushLog();
    emit jobFinished(JobResult{int(m_current), outcome, reason});
}

void JobWorker::finishRun() {
    if (!m_running) {
        return;
    }
    m_running = false;
    m_summary.stopped = m_summary.stopped || m_stopRequested;
    flushLog();
    emit runFinished(m_summary);
}

void JobWorker::appendLog(const QString& text) {
    m_pendingLog += text;
    if (!m_flushTimer.isActive()) {
        m_flushTimer.start(m_settings.logBatchInterval);
    }
}

void JobWorker::flushLog() {
    m_flushTimer.stop();
    if (!m_pendingLog.isEmpty()) {
        emit logText(m_pendingLog);
        m_pendingLog.clear();
    }
}

// Called from the process's own signals: delete it once control is back in the event loop.
void JobWorker::releaseProcess() {
    if (m_process) {
        m_process->disconnect(this);
        m_process.release()->deleteLater();
    }
}

} // namespace Reelprep
