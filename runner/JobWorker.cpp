#include "JobWorker.h"

#include "ChildProcessTie.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace Reelprep {

namespace {

const QString InstallHint = QStringLiteral(
    "Install ffmpeg (on Debian or Ubuntu: sudo apt-get install ffmpeg) and make sure it is on "
    "the PATH, then run again.");

QString notStarted(const QString& reason) {
    return reason + QStringLiteral("; ffmpeg was not started");
}

// ffmpeg's own last word, when it had one, is what tells the user what went wrong.
QString failureReason(int exitCode, QProcess::ExitStatus exitStatus, const QString& lastError) {
    const QString how = exitStatus == QProcess::CrashExit
                            ? QStringLiteral("ffmpeg crashed (signal %1)").arg(exitCode)
                            : QStringLiteral("ffmpeg exited with code %1").arg(exitCode);
    return lastError.isEmpty() ? how : how + QStringLiteral(": ") + lastError;
}

bool programFound(const QString& program) {
    return program.contains(QLatin1Char('/')) ? QFileInfo::exists(program)
                                              : !QStandardPaths::findExecutable(program).isEmpty();
}

QString startFailure(const QString& program, const QString& why) {
    if (!programFound(program)) {
        return QStringLiteral("ffmpeg could not be started (%1). %2").arg(why, InstallHint);
    }
    return QStringLiteral("ffmpeg could not be started: %1").arg(why);
}

QString outcomeNote(JobOutcome outcome, const QString& reason) {
    switch (outcome) {
    case JobOutcome::Succeeded:
        return {};
    case JobOutcome::SucceededWithWarnings:
        return QStringLiteral("DONE WITH WARNINGS: ") + reason;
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
    m_jobLog = JobLog(settings.headerLineCount);
    // Stop cuts short a check of an input, never the check of a finished output: that job is
    // judged by its result. Only abort() (the runner going away) cuts that short too.
    m_checks.emplace(settings, [this] {
        return m_abortRequested.load() || (m_stopRequested.load() && !m_judgingOutput);
    });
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
    requestAbort();
    if (m_process) {
        m_process->kill();
        m_process->waitForFinished(-1);
    }
    m_flushTimer.stop();
    m_killTimer.stop();
}

// Jobs that need no ffmpeg (skipped, refused, unable to run) are settled in this loop rather
// than by recursion, so a long run of them cannot exhaust the stack.
void JobWorker::startNextJob() {
    while (!m_stopRequested && ++m_current < m_jobs.size()) {
        emit jobStarted(int(m_current));
        if (startJob(m_jobs.at(m_current))) {
            return;
        }
    }
    finishRun();
}

// True when ffmpeg was started; false when the job was settled without it.
bool JobWorker::startJob(const Job& job) {
    if (settlesWithoutProbing(job)) {
        return false;
    }
    const JobChecks::Preparation preparation = m_checks->prepare(job);
    m_job = preparation.job;
    appendLog(m_jobLog.begin(m_job));
    for (const QString& note : preparation.notes) {
        appendLog(m_jobLog.note(note));
    }
    if (preparation.cancelled) {
        finishJob(JobOutcome::Stopped, QStringLiteral("stopped before ffmpeg was started"));
        return false;
    }
    if (!preparation.refusal.isEmpty()) {
        finishJob(JobOutcome::Failed, notStarted(preparation.refusal));
        return false;
    }
    if (QFileInfo::exists(job.output)) {
        appendLog(m_jobLog.note(
            QStringLiteral("Note: \"%1\" exists; it is replaced only once the new file is "
                           "complete and checked.")
                .arg(job.output)));
    }
    return startProcess(m_job);
}

bool JobWorker::settlesWithoutProbing(const Job& job) {
    if (!job.setupError.isEmpty()) {
        appendLog(m_jobLog.begin(job));
        finishJob(JobOutcome::Failed, notStarted(job.setupError));
        return true;
    }
    if (QFileInfo::exists(job.output) && !m_settings.overwriteExisting) {
        appendLog(m_jobLog.begin(job));
        finishJob(JobOutcome::Skipped,
                  QStringLiteral("\"%1\" exists, skipped; it was left untouched").arg(job.output));
        return true;
    }
    return false;
}

// True when ffmpeg was started (or failed to start, which is reported on its own).
bool JobWorker::startProcess(const Job& job) {
    for (const QString& removed : OutputStaging::removeAbandoned(job.output)) {
        appendLog(m_jobLog.note(QStringLiteral("Note: removed \"%1\", left behind by a "
                                               "conversion that did not finish.")
                                    .arg(removed)));
    }
    m_staging.emplace(job.output);
    if (const QString error = m_staging->reserve(); !error.isEmpty()) {
        finishJob(JobOutcome::Failed, notStarted(error));
        return false;
    }
    QStringList arguments = job.arguments;
    arguments.last() = m_staging->temporaryPath();
    // The temporary file exists, reserved and empty: -y lets ffmpeg write into it instead of
    // refusing. The final name is never ffmpeg's to write.
    arguments.prepend(QStringLiteral("-y"));

    m_splitter = LineSplitter();
    m_progress = ProgressParser();
    m_warnings = DecodeWarnings();
    m_lastError = LastErrorLine();
    m_decoder.resetState();
    m_process = std::make_unique<QProcess>();
    endWithThisProcess(*m_process);
    // ffmpeg asks before overwriting and would wait for ever on a terminal; it gets no input.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    connect(m_process.get(), &QProcess::readyReadStandardError, this,
            &JobWorker::onReadyReadStandardError);
    connect(m_process.get(), &QProcess::finished, this, &JobWorker::onProcessFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &JobWorker::onProcessErrorOccurred);
    m_process->start(m_settings.ffmpegProgram, arguments);
    return true;
}

void JobWorker::onReadyReadStandardError() {
    if (m_process) {
        const QString text = m_decoder.decode(m_process->readAllStandardError());
        readLines(m_splitter.feed(text));
    }
}

void JobWorker::readLines(const QStringList& lines) {
    for (const QString& line : lines) {
        appendLog(m_jobLog.line(line));
        m_warnings.feed(line);
        m_lastError.feed(line);
        if (m_progress.feed(line)) {
            emit jobProgress(int(m_current), m_progress.fraction().value_or(0.0));
        }
    }
}

void JobWorker::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    m_killTimer.stop();
    // The last lines usually say why a conversion failed: read them all before judging.
    onReadyReadStandardError();
    readLines(m_splitter.finish());
    releaseProcess();

    // A stop that came after ffmpeg had already finished changes nothing about its file.
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        settleExitedJob();
    } else if (m_stopRequested) {
        m_staging->discard();
        finishJob(JobOutcome::Stopped,
                  QStringLiteral("the conversion was stopped; its partial output was removed"));
    } else {
        m_staging->discard();
        finishJob(JobOutcome::Failed, failureReason(exitCode, exitStatus, m_lastError.text()));
    }
    startNextJob();
}

// ffmpeg exited 0: the file counts only once it is checked and under its final name.
void JobWorker::settleExitedJob() {
    m_judgingOutput = true;
    const JobChecks::Verdict verdict = m_checks->verify(m_job, m_staging->temporaryPath());
    m_judgingOutput = false;
    if (verdict.cancelled) {
        m_staging->discard();
        finishJob(JobOutcome::Stopped,
                  QStringLiteral("stopped while the output was checked; it was removed"));
        return;
    }
    if (!verdict.problem.isEmpty()) {
        m_staging->discard();
        finishJob(
            JobOutcome::Failed,
            QStringLiteral("output check failed: %1; the output was removed").arg(verdict.problem));
        return;
    }
    QStringList warnings;
    for (const QString& warning : {m_warnings.summary(), verdict.warning}) {
        if (!warning.isEmpty()) {
            warnings << warning;
        }
    }
    commitOutput(warnings);
}

// Another run of the same job (another window, another host of a job list) may have put its
// output in place while this one converted: that file stays, and this job counts as skipped.
void JobWorker::commitOutput(const QStringList& warnings) {
    if (const QString error = m_staging->commit(m_settings.overwriteExisting); !error.isEmpty()) {
        m_staging->discard();
        if (!m_settings.overwriteExisting && QFileInfo::exists(m_job.output)) {
            finishJob(JobOutcome::Skipped,
                      QStringLiteral("\"%1\" appeared while this job ran, skipped; it was left "
                                     "untouched and this job's copy removed")
                          .arg(m_job.output));
        } else {
            finishJob(JobOutcome::Failed, error);
        }
        return;
    }
    finishJob(warnings.isEmpty() ? JobOutcome::Succeeded : JobOutcome::SucceededWithWarnings,
              warnings.join(QStringLiteral("; ")));
}

// Only a failed start comes without finished(); every other error is followed by it.
void JobWorker::onProcessErrorOccurred(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) {
        return;
    }
    const QString reason =
        startFailure(m_settings.ffmpegProgram, m_process ? m_process->errorString() : QString());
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
    case JobOutcome::SucceededWithWarnings:
        ++m_summary.succeededWithWarnings;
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
