#include "JobPipeline.h"

#include "JobTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace Reelprep {

JobPipeline::JobPipeline(int index, Job job, const RunSettings& settings, JobChecks& checks,
                         QObject* parent)
    : QObject(parent), m_index(index), m_job(std::move(job)), m_settings(settings),
      m_checks(checks), m_jobLog(JobLog::headerLinesFor(m_job)) {}

bool JobPipeline::needsInput(const Job& job, const RunSettings& settings) {
    return job.setupError.isEmpty() &&
           (settings.overwriteExisting || !QFileInfo::exists(job.output));
}

void JobPipeline::start() {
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

bool JobPipeline::settlesWithoutProbing() {
    if (needsInput(m_job, m_settings)) {
        return false;
    }
    log(m_jobLog.begin(m_job));
    if (!m_job.setupError.isEmpty()) {
        settle(JobOutcome::Failed, JobTexts::notStarted(m_job.setupError));
    } else {
        settle(JobOutcome::Skipped, JobTexts::existsSkipped(m_job.output));
    }
    return true;
}

void JobPipeline::onPrepared(const JobChecks::Preparation& preparation) {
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
        settle(JobOutcome::Failed, JobTexts::notStarted(preparation.refusal));
        return;
    }
    // Its part is prepared: in the recording's output. Not a skip, which says an output exists.
    if (!preparation.joinedInto.isEmpty()) {
        settle(JobOutcome::Succeeded, preparation.joinedInto);
        return;
    }
    if (QFileInfo::exists(m_job.output)) {
        // Without overwriting, the job would only convert to throw its copy away.
        if (!m_settings.overwriteExisting) {
            settle(JobOutcome::Skipped, JobTexts::appeared(m_job.output));
            return;
        }
        log(m_jobLog.note(JobTexts::replacedOnceChecked(m_job.output)));
    }
    stageOutput();
}

void JobPipeline::stageOutput() {
    const OutputStaging::LeftBehind leftBehind = OutputStaging::removeLeftBehind(m_job.output);
    for (const QString& removed : leftBehind.removed) {
        log(m_jobLog.note(JobTexts::removedLeftBehind(removed)));
    }
    for (const QString& leftAlone : leftBehind.leftAlone) {
        log(m_jobLog.note(JobTexts::leftAloneUnlockable(leftAlone)));
    }
    if (!reserveOutput()) {
        return;
    }
    if (m_sharesDecoding) {
        m_phase = Phase::Staged;
        emit staged(m_index);
        return;
    }
    startProcess();
}

// A fresh partial file for ffmpeg to write, named to the checks; false when the job has
// settled because it cannot be made.
bool JobPipeline::reserveOutput() {
    m_staging.emplace(m_job.output);
    if (const QString error = m_staging->reserve(); !error.isEmpty()) {
        settle(JobOutcome::Failed, JobTexts::notStarted(error));
        return false;
    }
    m_checks.countWritten(m_job, m_staging->temporaryPath());
    m_checks.startOutputProber();
    return true;
}

QStringList JobPipeline::outputArguments() const {
    // Past the input's words: the options and the output are the job's own.
    return m_staging->writingToTemporary(m_job.arguments).mid(m_job.inputArgumentCount());
}

void JobPipeline::startProcess() {
    m_phase = Phase::Converting;
    if (m_ffmpeg) {
        // A conversion of its own after a shared one; this may run inside the old one's signal.
        m_ffmpeg.release()->deleteLater();
    }
    m_ffmpeg = std::make_unique<FfmpegProcess>(m_settings);
    connect(m_ffmpeg.get(), &FfmpegProcess::lines, this, &JobPipeline::logLines);
    connect(m_ffmpeg.get(), &FfmpegProcess::progress, this,
            [this](double fraction) { emit progress(m_index, fraction); });
    connect(m_ffmpeg.get(), &FfmpegProcess::finished, this, &JobPipeline::onProcessFinished);
    connect(m_ffmpeg.get(), &FfmpegProcess::failedToStart, this,
            &JobPipeline::onProcessFailedToStart);
    m_ffmpeg->start(QStringList{QStringLiteral("-y")} +
                    m_staging->writingToTemporary(m_job.arguments));
    if (m_phase == Phase::Converting) {
        emit ffmpegStarted(m_index);
    }
}

void JobPipeline::onSharedStarted(const QString& commandNote, bool showsLines) {
    if (m_phase != Phase::Staged) {
        return;
    }
    m_phase = Phase::Converting;
    m_showsSharedLines = showsLines;
    log(m_jobLog.note(commandNote));
}

void JobPipeline::onSharedLines(const QStringList& lines) {
    if (m_showsSharedLines && m_phase == Phase::Converting) {
        logLines(lines);
    }
}

void JobPipeline::onSharedProgress(double fraction) {
    if (m_phase == Phase::Converting) {
        emit progress(m_index, fraction);
    }
}

void JobPipeline::onSharedFinished(const SharedEnd& end) {
    if (m_phase != Phase::Converting && m_phase != Phase::Staged) {
        return;
    }
    m_showsSharedLines = false;
    m_checks.release(m_job);
    if (!end.startFailure.isEmpty()) {
        m_staging->discard();
        settle(JobOutcome::Failed, end.startFailure);
        return;
    }
    m_damage = end.damage;
    m_sourceHashes = end.sourceHashes;
    if (end.exitStatus == QProcess::NormalExit && end.exitCode == 0) {
        verify(false);
    } else if (end.stopped || m_stopRequested) {
        m_staging->discard();
        settle(JobOutcome::Stopped, JobTexts::StoppedConverting);
    } else if (end.stalled) {
        // Its input stopped answering: converting it again on its own would only stall again.
        m_staging->discard();
        settle(JobOutcome::Failed, JobTexts::stalled(end.failure, m_job.readParts()));
    } else {
        // ffmpeg stops every output when one fails: the others may yet be whole.
        m_sharedFailure = end.failure;
        verify(true);
    }
}

void JobPipeline::runApart() {
    if (m_phase != Phase::Staged) {
        return;
    }
    if (!m_staging) {
        // Its output of the shared run was removed: a fresh partial file, the command shown anew.
        log(m_jobLog.begin(m_job));
        if (!reserveOutput()) {
            return;
        }
    }
    startProcess();
}

void JobPipeline::stop() {
    switch (m_phase) {
    case Phase::Waiting:
    case Phase::Settled:
        return;
    case Phase::Preparing:
    case Phase::Staged:
        if (m_staging) {
            m_staging->discard();
        }
        settle(JobOutcome::Stopped, JobTexts::StoppedBeforeStart);
        return;
    case Phase::Checking:
        // ffmpeg has finished: the file is judged by its check, as if no stop had come.
        return;
    case Phase::Converting:
        m_stopRequested = true;
        if (m_ffmpeg) {
            m_ffmpeg->terminate();
        }
        return;
    }
}

// The runner is going away: nothing is left to finish later, not even a check.
void JobPipeline::abort() {
    m_stopRequested = true;
    if (m_ffmpeg) {
        // Reports finished() from within: the partial file goes as after a stop.
        m_ffmpeg->killAndWait();
    }
    if (m_phase == Phase::Checking) {
        m_staging->discard();
        settle(JobOutcome::Stopped, JobTexts::StoppedChecking);
    }
    stop();
}

void JobPipeline::logLines(const QStringList& lines) {
    for (const QString& line : lines) {
        log(m_jobLog.line(line));
    }
}

void JobPipeline::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    // What it wrote now takes the disk space it held.
    m_checks.release(m_job);
    m_damage = m_ffmpeg->damageSummary();
    // A stop that came after ffmpeg had already finished changes nothing about its file.
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        verify(false);
    } else if (m_stopRequested) {
        m_staging->discard();
        settle(JobOutcome::Stopped, JobTexts::StoppedConverting);
    } else {
        m_staging->discard();
        const QString failure = m_ffmpeg->failureReason(exitCode, exitStatus);
        settle(JobOutcome::Failed,
               m_ffmpeg->stalled() ? JobTexts::stalled(failure, m_job.readParts()) : failure);
    }
}

void JobPipeline::onProcessFailedToStart(const QString& reason) {
    m_staging->discard();
    emit ffmpegCouldNotStart(reason);
    settle(JobOutcome::Failed, reason);
}

// The file counts only once it is checked and under its final name; meanwhile the next
// conversion may start.
void JobPipeline::verify(bool wholeFramesRequired) {
    m_phase = Phase::Checking;
    emit converted(m_index);
    m_checks.verify(m_job, {m_staging->temporaryPath(), wholeFramesRequired, m_sourceHashes},
                    [job = QPointer(this)](const JobChecks::Verdict& verdict) {
                        if (job) {
                            job->onVerified(verdict);
                        }
                    });
}

void JobPipeline::onVerified(const JobChecks::Verdict& verdict) {
    if (m_phase != Phase::Checking) {
        return;
    }
    for (const QString& note : verdict.notes) {
        log(m_jobLog.note(note));
    }
    const QString sharedFailure = std::exchange(m_sharedFailure, {});
    if (!sharedFailure.isEmpty() && !verdict.keepsOutputOfFailedShare()) {
        m_staging->discard();
        m_staging.reset();
        const QString unchecked = verdict.warning.isEmpty()
                                      ? QStringLiteral("the output was not checked")
                                      : verdict.warning;
        log(m_jobLog.note(JobTexts::sharedFailedConvertAgain(
            sharedFailure, verdict.checked ? verdict.problem : unchecked)));
        m_phase = Phase::Staged;
        emit wantsRunApart(m_index);
        return;
    }
    if (!verdict.problem.isEmpty()) {
        m_staging->discard();
        settle(JobOutcome::Failed, JobTexts::checkFailed(verdict.problem));
        return;
    }
    if (!sharedFailure.isEmpty()) {
        log(m_jobLog.note(JobTexts::sharedFailedKept(sharedFailure)));
    }
    QStringList warnings;
    for (const QString& warning : {m_damage, verdict.warning}) {
        if (!warning.isEmpty()) {
            warnings << warning;
        }
    }
    m_frameHashes = verdict.frameHashes;
    commitOutput(warnings);
}

void JobPipeline::commitOutput(const QStringList& warnings) {
    if (const QString error = m_staging->commit(m_settings.overwriteExisting); !error.isEmpty()) {
        m_staging->discard();
        if (!m_settings.overwriteExisting && QFileInfo::exists(m_job.output)) {
            settle(JobOutcome::Skipped, JobTexts::appearedCopyRemoved(m_job.output));
        } else {
            settle(JobOutcome::Failed, error);
        }
        return;
    }
    takeInputsDate(m_job);
    if (m_settings.keepFrameHashes && !m_frameHashes.isEmpty()) {
        log(m_jobLog.note(
            JobChecks::keepFrameHashes(m_frameHashes, m_job.output, m_settings.overwriteExisting)));
    }
    settle(warnings.isEmpty() ? JobOutcome::Succeeded : JobOutcome::SucceededWithWarnings,
           warnings.join(QStringLiteral("; ")));
}

// A file manager and an editor's media pool sort the outputs as they sort the clips.
void JobPipeline::takeInputsDate(const Job& job) {
    QFile output(job.output);
    const QDateTime recorded = QFileInfo(job.input).lastModified();
    if (!recorded.isValid() || !output.open(QIODevice::ReadOnly) ||
        !output.setFileTime(recorded, QFileDevice::FileModificationTime)) {
        log(m_jobLog.note(QStringLiteral("Note: the output keeps the date of its conversion (%1).")
                              .arg(output.errorString())));
    }
}

void JobPipeline::settle(JobOutcome outcome, const QString& reason) {
    m_phase = Phase::Settled;
    m_checks.release(m_job);
    log(m_jobLog.end(JobTexts::outcomeNote(outcome, reason)));
    emit settled(JobResult{m_index, outcome, reason, m_lostNote});
}

void JobPipeline::log(const QString& text) {
    emit logText(m_index, text);
}

} // namespace Reelprep
