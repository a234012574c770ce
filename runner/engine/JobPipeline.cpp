#include "JobPipeline.h"

#include "JobTexts.h"
#include "OutputFormat.h"
#include "checks/DiskGuard.h"
#include "staging/MemoryPartFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace Reelprep {

namespace {

// How often the disk is asked to write out what ffmpeg has written so far: often enough that
// little is left for the flush at the end, however fast ffmpeg writes.
constexpr auto WritebackInterval = std::chrono::milliseconds(250);

} // namespace

JobPipeline::JobPipeline(int index, Job job, const RunSettings& settings, JobChecks& checks,
                         QObject* parent)
    : QObject(parent), m_index(index), m_job(std::move(job)), m_settings(settings),
      m_checks(checks), m_jobLog(JobLog::headerLinesFor(m_job)) {
    m_writebackTimer.setInterval(WritebackInterval);
    connect(&m_writebackTimer, &QTimer::timeout, this, &JobPipeline::startWriteback);
}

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

void JobPipeline::settleStopped() {
    log(m_jobLog.begin(m_job));
    settle(JobOutcome::Stopped, JobTexts::StoppedBeforeStart);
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
    m_input = preparation.input;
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
    if (convertsOneSegment()) {
        convertSegment();
        return;
    }
    stageOutput();
}

// --segment K/N: only where every frame is coded on its own; any other job runs whole.
bool JobPipeline::convertsOneSegment() const {
    return m_settings.segmentShare.isSet() && m_job.format != nullptr && m_job.format->intraFrame &&
           !m_sharesDecoding && m_input.readable && m_input.hasVideo;
}

// The segment is written into the meeting folder, not into the output's partial file: the
// runs of the other segments convert at the same time, and the output's partial file is the
// joiner's alone.
void JobPipeline::convertSegment() {
    m_share.emplace(m_job, m_settings.segmentShare, m_settings.overwriteExisting);
    if (const QString error = m_share->open(); !error.isEmpty()) {
        settle(JobOutcome::Failed, JobTexts::notStarted(error));
        return;
    }
    if (m_share->joinIsOver()) {
        settle(JobOutcome::Skipped, JobTexts::appeared(m_job.output));
        return;
    }
    m_phase = Phase::Converting;
    m_segmented = std::make_unique<SegmentedConversion>(m_settings, m_job, m_input,
                                                        m_settings.segmentShare.count, 1);
    connect(m_segmented.get(), &SegmentedConversion::lines, this, &JobPipeline::logLines);
    connect(m_segmented.get(), &SegmentedConversion::progress, this,
            [this](double fraction) { emit progress(m_index, fraction); });
    connect(m_segmented.get(), &SegmentedConversion::finished, this,
            &JobPipeline::onSegmentWritten);
    connect(m_segmented.get(), &SegmentedConversion::failedToStart, this,
            &JobPipeline::onProcessFailedToStart);
    m_segmented->runSegment(m_share->index() + 1, m_share->writingPath());
    if (m_phase == Phase::Converting) {
        emit ffmpegStarted(m_index);
    }
}

void JobPipeline::onSegmentWritten(int exitCode, QProcess::ExitStatus exitStatus) {
    const int segments = int(m_segmented->plan().count());
    const bool written = exitStatus == QProcess::NormalExit && exitCode == 0;
    if (settlesOnUnreadInput(m_segmented->readFailure())) {
        return;
    }
    if (m_stopRequested && !written) {
        settle(JobOutcome::Stopped, JobTexts::StoppedConverting);
    } else if (segments == 0 && m_share->index() == 0) {
        // A clip that cannot be cut: the first segment's run converts it whole, with an ffmpeg
        // of its own (this runs inside the segment's signal).
        m_share.reset();
        m_segmented.release()->deleteLater();
        stageOutput();
    } else if (m_share->index() >= segments) {
        m_share->withoutSegment(segments);
        settle(JobOutcome::Skipped, m_share->reason());
    } else if (!written) {
        const QString failure = m_segmented->failureReason(exitCode, exitStatus);
        settle(JobOutcome::Failed,
               m_segmented->stalled() ? JobTexts::stalled(failure, m_job.readParts()) : failure);
    } else {
        takeSegmentsTurn(m_share->afterSegment(m_segmented->partPaths().at(m_share->index()),
                                               m_segmented->framesWritten().value_or(0), segments));
    }
}

void JobPipeline::takeSegmentsTurn(SegmentShareRun::Next next) {
    switch (next) {
    case SegmentShareRun::Next::Wait:
        settle(JobOutcome::Succeeded, m_share->reason());
        return;
    case SegmentShareRun::Next::Done:
        settle(JobOutcome::Skipped, m_share->reason());
        return;
    case SegmentShareRun::Next::Fail:
        settle(JobOutcome::Failed, m_share->reason());
        return;
    case SegmentShareRun::Next::Join:
        m_joinsSegments = true;
        stageOutput();
        return;
    }
}

void JobPipeline::stageOutput() {
    // Parts in memory that a killed run left take memory from everything else.
    MemoryPartFolder::removeDeadFolders();
    const OutputStaging::LeftBehind leftBehind = OutputStaging::removeLeftBehind(m_job.output);
    for (const QString& removed : leftBehind.removed) {
        log(m_jobLog.note(JobTexts::removedLeftBehind(removed)));
    }
    for (const QString& leftAlone : leftBehind.leftAlone) {
        log(m_jobLog.note(JobTexts::leftAloneUnlockable(leftAlone)));
    }
    if (!leftBehind.beingWritten.isEmpty()) {
        settle(JobOutcome::Skipped,
               JobTexts::anotherRunWriting(m_job.output, leftBehind.beingWritten.first()));
        return;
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
    // Another run started with this one, and took this output up a moment earlier.
    if (const QString earlier = m_staging->earlierWriter(); !earlier.isEmpty()) {
        m_staging->discard();
        settle(JobOutcome::Skipped, JobTexts::anotherRunWriting(m_job.output, earlier));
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

template <typename Conversion> void JobPipeline::connectConversion(Conversion* conversion) {
    connect(conversion, &Conversion::lines, this, &JobPipeline::logLines);
    connect(conversion, &Conversion::progress, this,
            [this](double fraction) { emit progress(m_index, fraction); });
    connect(conversion, &Conversion::finished, this, &JobPipeline::onProcessFinished);
    connect(conversion, &Conversion::failedToStart, this, &JobPipeline::onProcessFailedToStart);
}

// Segments only where every frame is coded on its own and the job has its ffmpeg to itself.
SegmentBudget::Cut JobPipeline::segmentsToCut() {
    const bool cuttable = m_segmentRun && m_job.format != nullptr && m_job.format->intraFrame &&
                          !m_sharesDecoding && m_input.readable && m_input.hasVideo;
    if (!cuttable) {
        return {};
    }
    const SegmentBudget::Clip clip{m_input.durationSeconds, m_input.width, m_input.height};
    SegmentBudget::Run run = *m_segmentRun;
    run.partsInMemory =
        MemoryPartFolder::holds(estimateOutputBytes(m_job, m_input), run.memoryAvailable, 0);
    const SegmentBudget::Cut cut =
        SegmentBudget::decide(m_settings.segments, *m_job.format, clip, run);
    // The parts and the joined output lie on the disk together until the join ends.
    return cut.parts > 1 && m_checks.reserveSegmentParts(m_job, m_input) ? cut
                                                                         : SegmentBudget::Cut{};
}

void JobPipeline::startProcess() {
    m_phase = Phase::Converting;
    m_writebackTimer.start();
    if (m_ffmpeg) {
        // A conversion of its own after a shared one; this may run inside the old one's signal.
        m_ffmpeg.release()->deleteLater();
    }
    if (m_joinsSegments) {
        // The segment's conversion is done, and this may run inside its signal.
        m_segmented.release()->deleteLater();
        m_segmented = std::make_unique<SegmentedConversion>(m_settings, m_job, m_input,
                                                            m_settings.segmentShare.count, 1);
        connectConversion(m_segmented.get());
        m_segmented->joinParts(m_share->parts(), m_share->partFrames(), m_staging->temporaryPath());
    } else if (const SegmentBudget::Cut cut = segmentsToCut(); cut.parts > 1) {
        m_segmented = std::make_unique<SegmentedConversion>(m_settings, m_job, m_input, cut.parts,
                                                            cut.atOnce, cut.threadsEach);
        connectConversion(m_segmented.get());
        m_segmented->start(m_staging->temporaryPath());
    } else {
        m_ffmpeg = std::make_unique<FfmpegProcess>(m_settings);
        connectConversion(m_ffmpeg.get());
        m_ffmpeg->start(QStringList{QStringLiteral("-y")} +
                        m_staging->writingToTemporary(m_job.arguments));
    }
    if (m_phase == Phase::Converting) {
        emit ffmpegStarted(m_index);
    }
}

void JobPipeline::onSharedStarted(const QString& commandNote, bool showsLines) {
    if (m_phase != Phase::Staged) {
        return;
    }
    m_phase = Phase::Converting;
    m_writebackTimer.start();
    m_showsSharedLines = showsLines;
    log(m_jobLog.note(commandNote));
}

// Asks, and never waits: the disk writes while ffmpeg goes on.
void JobPipeline::startWriteback() {
    if (m_phase == Phase::Converting && m_staging) {
        m_staging->startWriteback();
    }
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
    if (!end.stopped && settlesOnUnreadInput(end.readFailure)) {
        return;
    }
    m_damage = end.damage;
    m_framesWritten = end.framesWritten;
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
    } else if (!end.mayBeWhole) {
        m_staging->discard();
        settle(JobOutcome::Failed, end.failure);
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
    case Phase::Committing:
        // ffmpeg has finished: the file is judged by its check, as if no stop had come.
        return;
    case Phase::Converting:
        m_stopRequested = true;
        if (m_segmented) {
            m_segmented->terminate();
        } else if (m_ffmpeg) {
            m_ffmpeg->terminate();
        }
        return;
    }
}

// The runner is going away: nothing is left to finish later, not even a check.
void JobPipeline::abort() {
    m_stopRequested = true;
    // Reports finished() from within: the partial file goes as after a stop.
    if (m_segmented) {
        m_segmented->killAndWait();
    } else if (m_ffmpeg) {
        m_ffmpeg->killAndWait();
    }
    if (m_phase == Phase::Checking) {
        m_staging->discard();
        settle(JobOutcome::Stopped, JobTexts::StoppedChecking);
    }
    if (m_phase == Phase::Committing) {
        onCommitted();
    }
    stop();
}

void JobPipeline::logLines(const QStringList& lines) {
    for (const QString& line : lines) {
        log(m_jobLog.line(line));
    }
}

void JobPipeline::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    if (m_segmented) {
        settleConversion(*m_segmented, exitCode, exitStatus);
    } else {
        settleConversion(*m_ffmpeg, exitCode, exitStatus);
    }
}

template <typename Conversion>
void JobPipeline::settleConversion(const Conversion& conversion, int exitCode,
                                   QProcess::ExitStatus exitStatus) {
    // What it wrote now takes the disk space it held.
    m_checks.release(m_job);
    if (settlesOnUnreadInput(conversion.readFailure())) {
        return;
    }
    m_damage = conversion.damageSummary();
    m_framesWritten = conversion.framesWritten();
    // A stop that came after ffmpeg had already finished changes nothing about its file.
    if (exitStatus == QProcess::NormalExit && exitCode == 0) {
        verify(false);
    } else if (m_stopRequested) {
        m_staging->discard();
        settle(JobOutcome::Stopped, JobTexts::StoppedConverting);
    } else {
        m_staging->discard();
        const QString failure = conversion.failureReason(exitCode, exitStatus);
        settle(JobOutcome::Failed,
               conversion.stalled() ? JobTexts::stalled(failure, m_job.readParts()) : failure);
    }
}

void JobPipeline::onProcessFailedToStart(const QString& reason) {
    // A segment's run has no partial file of the output.
    if (m_staging) {
        m_staging->discard();
    }
    emit ffmpegCouldNotStart(reason);
    settle(JobOutcome::Failed, reason);
}

// What could not be read is missing from the output, however whole it looks and whatever
// ffmpeg's exit code: the job fails, its partial output removed. A stop is a stop.
bool JobPipeline::settlesOnUnreadInput(const QString& readFailure) {
    if (readFailure.isEmpty() || m_stopRequested) {
        return false;
    }
    if (m_staging) {
        m_staging->discard();
    }
    settle(JobOutcome::Failed, JobTexts::inputUnread(readFailure));
    return true;
}

// The file counts only once it is checked and under its final name; meanwhile the next
// conversion may start.
void JobPipeline::verify(bool wholeFramesRequired) {
    m_phase = Phase::Checking;
    m_writebackTimer.stop();
    emit converted(m_index);
    const JobChecks::Written written{m_staging->temporaryPath(), wholeFramesRequired,
                                     m_sourceHashes, m_framesWritten};
    m_checks.verify(m_job, written, [job = QPointer(this)](const JobChecks::Verdict& verdict) {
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

// The flush waits for the disk on a thread of its own, so that the runner's thread goes on
// with the other jobs meanwhile.
void JobPipeline::commitOutput(const QStringList& warnings) {
    // Set before the flush, so that the date is on the disk with the data.
    takeInputsDate(m_staging->temporaryPath());
    m_phase = Phase::Committing;
    m_warnings = warnings;
    m_staging->commitInBackground(m_settings.overwriteExisting, [this] {
        QMetaObject::invokeMethod(this, &JobPipeline::onCommitted, Qt::QueuedConnection);
    });
}

void JobPipeline::onCommitted() {
    if (m_phase != Phase::Committing) {
        return;
    }
    if (const QString error = m_staging->commitResult(); !error.isEmpty()) {
        m_staging->discard();
        if (!m_settings.overwriteExisting && QFileInfo::exists(m_job.output)) {
            settle(JobOutcome::Skipped, JobTexts::appearedCopyRemoved(m_job.output));
        } else {
            settle(JobOutcome::Failed, error);
        }
        return;
    }
    if (m_settings.keepFrameHashes && !m_frameHashes.isEmpty()) {
        log(m_jobLog.note(
            JobChecks::keepFrameHashes(m_frameHashes, m_job.output, m_settings.overwriteExisting)));
    }
    const QStringList warnings = std::exchange(m_warnings, {});
    settle(warnings.isEmpty() ? JobOutcome::Succeeded : JobOutcome::SucceededWithWarnings,
           warnings.join(QStringLiteral("; ")));
}

// A file manager and an editor's media pool sort the outputs as they sort the clips.
void JobPipeline::takeInputsDate(const QString& file) {
    QFile output(file);
    const QDateTime recorded = QFileInfo(m_job.input).lastModified();
    if (!recorded.isValid() || !output.open(QIODevice::ReadOnly) ||
        !output.setFileTime(recorded, QFileDevice::FileModificationTime)) {
        log(m_jobLog.note(QStringLiteral("Note: the output keeps the date of its conversion (%1).")
                              .arg(output.errorString())));
    }
}

void JobPipeline::settle(JobOutcome outcome, const QString& reason) {
    if (m_joinsSegments) {
        settle(outcome, settleSegments(outcome, reason));
        return;
    }
    m_phase = Phase::Settled;
    m_writebackTimer.stop();
    m_checks.release(m_job);
    log(m_jobLog.end(JobTexts::outcomeNote(outcome, reason)));
    emit settled(JobResult{m_index, outcome, reason, m_lostNote});
}

// The joiner's end: a join done, or made needless by an output in place, clears the meeting
// folder; any other end leaves the parts for a run again.
QString JobPipeline::settleSegments(JobOutcome outcome, const QString& reason) {
    m_joinsSegments = false;
    const bool done =
        outcome == JobOutcome::Succeeded || outcome == JobOutcome::SucceededWithWarnings;
    if (done || (!m_settings.overwriteExisting && QFileInfo::exists(m_job.output))) {
        m_share->joined();
    } else {
        m_share->joinFailed();
    }
    return done && !reason.isEmpty() ? m_share->reason() + QStringLiteral("; ") + reason
           : done                    ? m_share->reason()
                                     : reason;
}

void JobPipeline::log(const QString& text) {
    emit logText(m_index, text);
}

} // namespace Reelprep
