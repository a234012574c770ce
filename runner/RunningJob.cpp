#include "RunningJob.h"

#include "ChildProcessTie.h"

#include <QFileInfo>
#include <QPointer>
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

// The job's arguments, with ffmpeg writing into the reserved temporary file instead of the
// output: the final name is never ffmpeg's to write. The file exists and is empty: -y lets
// ffmpeg open it instead of refusing, and -truncate 0 keeps it from truncating it, because ext4
// writes a file truncated to empty out in full as it is closed (its guard against lost
// rewrites), which made each HQ job about 5 % slower.
QStringList writingInto(QStringList arguments, const QString& temporaryPath) {
    arguments.last() = temporaryPath;
    arguments.insert(arguments.size() - 1, QStringLiteral("-truncate"));
    arguments.insert(arguments.size() - 1, QStringLiteral("0"));
    arguments.prepend(QStringLiteral("-y"));
    return arguments;
}

QString startFailure(const QString& program, const QString& why) {
    if (!programFound(program)) {
        return QStringLiteral("ffmpeg could not be started (%1). %2").arg(why, InstallHint);
    }
    return QStringLiteral("ffmpeg could not be started: %1").arg(why);
}

// Another run of the same job (another window, another host of a job list) may put its output
// in place while this one is under way: without overwriting, that file stays.
QString appearedReason(const QString& output) {
    return QStringLiteral("\"%1\" appeared while this job ran, skipped; it was left untouched")
        .arg(output);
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

RunningJob::RunningJob(int index, Job job, const RunSettings& settings, JobChecks& checks,
                       QObject* parent)
    : QObject(parent), m_index(index), m_job(std::move(job)), m_settings(settings),
      m_checks(checks), m_jobLog(settings.headerLineCount), m_decoder(QStringDecoder::Utf8) {
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process) {
            m_process->kill();
        }
    });
}

bool RunningJob::needsInput(const Job& job, const RunSettings& settings) {
    return job.setupError.isEmpty() &&
           (settings.overwriteExisting || !QFileInfo::exists(job.output));
}

void RunningJob::start() {
    if (settlesWithoutProbing()) {
        return;
    }
    m_phase = Phase::Preparing;
    // The job may be settled and deleted before the answer comes.
    m_checks.prepare(m_job, [job = QPointer(this)](const JobChecks::Preparation& preparation) {
        if (job) {
            job->onPrepared(preparation);
        }
    });
}

bool RunningJob::settlesWithoutProbing() {
    if (needsInput(m_job, m_settings)) {
        return false;
    }
    log(m_jobLog.begin(m_job));
    if (!m_job.setupError.isEmpty()) {
        settle(JobOutcome::Failed, notStarted(m_job.setupError));
    } else {
        settle(JobOutcome::Skipped,
               QStringLiteral("\"%1\" exists, skipped; it was left untouched").arg(m_job.output));
    }
    return true;
}

void RunningJob::onPrepared(const JobChecks::Preparation& preparation) {
    if (m_phase != Phase::Preparing) {
        return;
    }
    m_job = preparation.job;
    log(m_jobLog.begin(m_job));
    for (const QString& note : preparation.notes) {
        log(m_jobLog.note(note));
    }
    m_lostNote = preparation.lostNote;
    if (!m_lostNote.isEmpty()) {
        log(m_jobLog.note(m_lostNote));
    }
    if (!preparation.refusal.isEmpty()) {
        settle(JobOutcome::Failed, notStarted(preparation.refusal));
        return;
    }
    if (QFileInfo::exists(m_job.output)) {
        // Without overwriting, the job would only convert to throw its copy away.
        if (!m_settings.overwriteExisting) {
            settle(JobOutcome::Skipped, appearedReason(m_job.output));
            return;
        }
        log(m_jobLog.note(
            QStringLiteral("Note: \"%1\" exists; it is replaced only once the new file is "
                           "complete and checked.")
                .arg(m_job.output)));
    }
    startProcess();
}

void RunningJob::startProcess() {
    const OutputStaging::Abandoned abandoned = OutputStaging::removeAbandoned(m_job.output);
    for (const QString& removed : abandoned.removed) {
        log(m_jobLog.note(QStringLiteral("Note: removed \"%1\", left behind by a conversion "
                                         "that did not finish.")
                              .arg(removed)));
    }
    for (const QString& leftAlone : abandoned.leftAlone) {
        log(m_jobLog.note(
            QStringLiteral("Note: left \"%1\" alone: on this file system a lock cannot show "
                           "whether another conversion still writes it; delete it by hand once "
                           "no conversion is running.")
                .arg(leftAlone)));
    }
    m_staging.emplace(m_job.output);
    if (const QString error = m_staging->reserve(); !error.isEmpty()) {
        settle(JobOutcome::Failed, notStarted(error));
        return;
    }
    m_phase = Phase::Converting;
    const QStringList arguments = writingInto(m_job.arguments, m_staging->temporaryPath());
    m_process = std::make_unique<QProcess>();
    endWithThisProcess(*m_process);
    // ffmpeg asks before overwriting and would wait for ever on a terminal; it gets no input.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    connect(m_process.get(), &QProcess::readyReadStandardError, this,
            &RunningJob::onReadyReadStandardError);
    connect(m_process.get(), &QProcess::finished, this, &RunningJob::onProcessFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &RunningJob::onProcessErrorOccurred);
    m_checks.writesTo(m_job, m_staging->temporaryPath());
    m_process->start(m_settings.ffmpegProgram, arguments);
    if (m_phase == Phase::Converting) {
        emit ffmpegStarted(m_index);
    }
}

void RunningJob::stop() {
    switch (m_phase) {
    case Phase::Waiting:
    case Phase::Settled:
        return;
    case Phase::Preparing:
        settle(JobOutcome::Stopped, QStringLiteral("stopped before ffmpeg was started"));
        return;
    case Phase::Checking:
        // ffmpeg has finished: the file is judged by its check, as if no stop had come.
        return;
    case Phase::Converting:
        m_stopRequested = true;
        if (m_process) {
            m_process->terminate();
            m_killTimer.start(m_settings.stopGracePeriod);
        }
        return;
    }
}

// The runner is going away: nothing is left to finish later, not even a check.
void RunningJob::abort() {
    m_stopRequested = true;
    if (m_process) {
        m_process->kill();
        // Reports finished() from within: the partial file goes as after a stop.
        m_process->waitForFinished(-1);
    }
    if (m_phase == Phase::Checking) {
        m_staging->discard();
        settle(JobOutcome::Stopped,
               QStringLiteral("stopped while the output was checked; it was removed"));
    }
    stop();
}

void RunningJob::onReadyReadStandardError() {
    if (m_process) {
        const QString text = m_decoder.decode(m_process->readAllStandardError());
        readLines(m_splitter.feed(text));
    }
}

void RunningJob::readLines(const QStringList& lines) {
    for (const QString& line : lines) {
        log(m_jobLog.line(line));
        m_warnings.feed(line);
        m_lastError.feed(line);
        if (m_progress.feed(line)) {
            emit progress(m_index, m_progress.fraction().value_or(0.0));
        }
    }
}

void RunningJob::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    m_killTimer.stop();
    // The last lines usually say why a conversion failed: read them all before judging.
    onReadyReadStandardError();
    readLines(m_splitter.finish());
    releaseProcess();
    // What it wrote now takes the disk space it held.
    m_checks.release(m_job);

    // A stop that came after ffmpeg had already finished changes nothing about its file.
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        // The file counts only once it is checked and under its final name; meanwhile the
        // next conversion may start.
        m_phase = Phase::Checking;
        emit converted(m_index);
        m_checks.verify(m_job, m_staging->temporaryPath(),
                        [job = QPointer(this)](const JobChecks::Verdict& verdict) {
                            if (job) {
                                job->onVerified(verdict);
                            }
                        });
    } else if (m_stopRequested) {
        m_staging->discard();
        settle(JobOutcome::Stopped,
               QStringLiteral("the conversion was stopped; its partial output was removed"));
    } else {
        m_staging->discard();
        settle(JobOutcome::Failed, failureReason(exitCode, exitStatus, m_lastError.text()));
    }
}

void RunningJob::onVerified(const JobChecks::Verdict& verdict) {
    if (m_phase != Phase::Checking) {
        return;
    }
    for (const QString& note : verdict.notes) {
        log(m_jobLog.note(note));
    }
    if (!verdict.problem.isEmpty()) {
        m_staging->discard();
        settle(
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

void RunningJob::commitOutput(const QStringList& warnings) {
    if (const QString error = m_staging->commit(m_settings.overwriteExisting); !error.isEmpty()) {
        m_staging->discard();
        if (!m_settings.overwriteExisting && QFileInfo::exists(m_job.output)) {
            settle(JobOutcome::Skipped,
                   appearedReason(m_job.output) + QStringLiteral(" and this job's copy removed"));
        } else {
            settle(JobOutcome::Failed, error);
        }
        return;
    }
    settle(warnings.isEmpty() ? JobOutcome::Succeeded : JobOutcome::SucceededWithWarnings,
           warnings.join(QStringLiteral("; ")));
}

// Only a failed start comes without finished(); every other error is followed by it.
void RunningJob::onProcessErrorOccurred(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) {
        return;
    }
    const QString reason =
        startFailure(m_settings.ffmpegProgram, m_process ? m_process->errorString() : QString());
    releaseProcess();
    m_staging->discard();
    emit ffmpegMissing(reason);
    settle(JobOutcome::Failed, reason);
}

void RunningJob::settle(JobOutcome outcome, const QString& reason) {
    m_phase = Phase::Settled;
    m_checks.release(m_job);
    log(m_jobLog.end(outcomeNote(outcome, reason)));
    emit settled(JobResult{m_index, outcome, reason, m_lostNote});
}

void RunningJob::log(const QString& text) {
    emit logText(m_index, text);
}

// Called from the process's own signals: delete it once control is back in the event loop.
void RunningJob::releaseProcess() {
    if (m_process) {
        m_process->disconnect(this);
        m_process.release()->deleteLater();
    }
}

} // namespace Reelprep
