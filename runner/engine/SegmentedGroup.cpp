/*
 * Decodes one input in segments, each ffmpeg writing a part for every job, then joins the parts
 * job by job. Control moves through callbacks: start() probes the keyframes, onKeyframes() plans
 * and starts segments, onSegmentFinished() queues their parts for counting, and the last good
 * count in onPartCounted() starts the joins. m_probe holds the one probe running, for keyframes
 * and counts alike. Until the joins the jobs share one fate, told by endOnceIdle(); from then on
 * tell() gives each its own. m_told keeps finished() from being emitted twice.
 */
#include "SegmentedGroup.h"

#include "KeyframeProbe.h"
#include "OutputFormat.h"
#include "SegmentedConversion.h"
#include "ffmpeg/ChildProcessTie.h"

#include <QFile>
#include <QTimer>
#include <algorithm>

namespace Reelprep {

namespace {

// The status counts as well as the code: after a crash the exit code means nothing and may be 0.
bool failed(int exitCode, QProcess::ExitStatus status) {
    return status != QProcess::NormalExit || exitCode != 0;
}

} // namespace

// `jobs` must not be empty: the first one lends its input and its rate to the whole group. m_rate
// is worked out from m_input, so m_input has to stay declared before it.
SegmentedGroup::SegmentedGroup(const QList<JobPipeline*>& jobs, const SegmentBudget::Cut& cut,
                               const RunSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_input(jobs.constFirst()->input()), m_cut(cut),
      m_rate(SegmentCommand::writtenRate(jobs.constFirst()->job(), m_input)) {
    // The writing paths are kept apart from the jobs: a job may be deleted while the group runs,
    // and its parts must still be found and removed.
    for (JobPipeline* job : jobs) {
        m_jobs << job;
        m_writing << job->writingPath();
    }
}

SegmentedGroup::~SegmentedGroup() {
    // Nothing is told any more: the ffmpeg still running only end.
    m_told = true;
    m_ending = true;
    // Ended before the parts are removed below, so that no ffmpeg is still writing one. Handlers
    // that run during the wait stop at m_told in endOnceIdle().
    endAll(true);
    const std::vector<FfmpegProcess*> joins = runningJoins();
    // m_told does not hold back tell(), which a join's end would reach, so the joins are cut off
    // from the group before they are killed.
    for (FfmpegProcess* join : joins) {
        join->disconnect(this);
    }
    FfmpegProcess::endEach(joins, true);
    for (int job = 0; job < m_jobs.size(); ++job) {
        removeParts(job);
    }
}

QList<JobPipeline*> SegmentedGroup::cuttable(const QList<JobPipeline*>& jobs,
                                             const RunSettings& settings) {
    QList<JobPipeline*> cut;
    // Without ffprobe there are neither keyframes to cut at nor packet counts to check parts by,
    // so no job qualifies.
    if (settings.ffprobeProgram.isEmpty()) {
        return cut;
    }
    for (JobPipeline* pipeline : jobs) {
        const Job& job = pipeline->job();
        const MediaInfo& input = pipeline->input();
        // A recording joined from parts, or a camera's proxy, is read through the concat
        // demuxer: its keyframes are the parts', not one file's.
        const bool intraFrame = job.format != nullptr && job.format->intraFrame && input.readable &&
                                input.hasVideo && job.laterParts.isEmpty() &&
                                job.cameraProxies.isEmpty();
        // One plan counts frames for all the jobs, so they must share a rate. The first job that
        // qualifies sets it: after one written at 25 frames a second, one at 50 is left out.
        if (intraFrame &&
            (cut.isEmpty() ||
             SegmentCommand::writtenRate(job, input) ==
                 SegmentCommand::writtenRate(cut.constFirst()->job(), cut.constFirst()->input()))) {
            cut << pipeline;
        }
    }
    return cut;
}

SegmentBudget::Cut SegmentedGroup::decide(const QList<JobPipeline*>& jobs, int requested,
                                          const SegmentBudget::Run& run) {
    // One encoder of all the formats together; an AVI among them stands for the whole. Every
    // figure of the memory is summed: one left out would let more segments run than it holds.
    static_assert(sizeof(OutputFormat::SegmentMemory) == 4 * sizeof(int),
                  "sum each field of OutputFormat::SegmentMemory below");
    // Starts as a copy of the first job's format, so the figures that are summed must be zeroed
    // before the loop adds that same job again. Each job needs a format here, as cuttable() makes
    // sure.
    OutputFormat together = *jobs.constFirst()->job().format;
    together.segmentMegabytes = {};
    together.segmentCores = 0;
    together.segmentThreads = 1;
    for (const JobPipeline* job : jobs) {
        const OutputFormat& format = *job->job().format;
        together.segmentMegabytes.fullHd += format.segmentMegabytes.fullHd;
        together.segmentMegabytes.uhd += format.segmentMegabytes.uhd;
        together.segmentMegabytes.fullHdOneThread += format.segmentMegabytes.fullHdOneThread;
        together.segmentMegabytes.uhdOneThread += format.segmentMegabytes.uhdOneThread;
        together.segmentCores += format.segmentCores;
        // Each segment's ffmpeg runs every encoder: the one that needs the most threads sets them.
        together.segmentThreads = std::max(together.segmentThreads, format.segmentThreads);
        // One format that is not cut automatically is enough to turn this off for the group.
        together.cutAutomatically = together.cutAutomatically && format.cutAutomatically;
        if (format.inAvi()) {
            together.extension = format.extension;
        }
    }
    const MediaInfo& input = jobs.constFirst()->input();
    return SegmentBudget::decide(requested, together,
                                 {input.durationSeconds, input.width, input.height}, run);
}

void SegmentedGroup::start() {
    runProbe(KeyframeProbe::arguments(m_jobs.constFirst()->job().input),
             &SegmentedGroup::onKeyframes);
}

// Runs ffprobe and hands its output to `answer` once, whatever the end: an ffprobe that cannot
// start gives an empty listing, and one killed at the timeout gives what it had printed. Call it
// only while m_probe is empty, as a new probe replaces the one held there.
void SegmentedGroup::runProbe(const QStringList& arguments, ProbeAnswer answer) {
    m_probe = std::make_unique<QProcess>();
    QProcess* probe = m_probe.get();
    endWithThisProcess(*probe);
    probe->setStandardInputFile(QProcess::nullDevice());
    probe->setStandardErrorFile(QProcess::nullDevice());
    const auto answered = [this, probe, answer] {
        // A probe that was already answered is no longer the one in m_probe, so a second signal
        // from it is dropped.
        if (m_probe.get() != probe) {
            return;
        }
        const QByteArray listing = probe->readAllStandardOutput();
        // Released before the answer runs: countNextPart() and endOnceIdle() both take a set
        // m_probe for a probe still running. Deleted later because this runs inside the probe's
        // own signal.
        m_probe.release()->deleteLater();
        (this->*answer)(listing);
    };
    connect(probe, &QProcess::finished, this, answered);
    // QProcess emits no finished() when the program cannot start, so that case is answered from
    // here. Other errors, such as the crash reported after a kill, are followed by finished().
    connect(probe, &QProcess::errorOccurred, this, [answered](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            answered();
        }
    });
    // The probe is the timer's context, so the timer's call is dropped if the probe is deleted
    // first. The kill leads to finished(), and so to the answer.
    QTimer::singleShot(m_settings.probeTimeout, probe, [probe] { probe->kill(); });
    probe->start(m_settings.ffprobeProgram, arguments);
}

void SegmentedGroup::onKeyframes(const QByteArray& listing) {
    if (m_ending) {
        endOnceIdle();
        return;
    }
    // A job settled meanwhile only by a stop, which ends the group first.
    if (std::any_of(m_jobs.cbegin(), m_jobs.cend(), [](const auto& job) { return !job; })) {
        fail(QStringLiteral("a job of the group went away"), 1, QProcess::NormalExit);
        return;
    }
    const KeyframeProbe::Keyframes keyframes = KeyframeProbe::parse(listing);
    // The same cuts serve every job, so the job that looks furthest behind decides: with 0 and 2
    // frames, the plan is made for 2.
    int lookedBehind = 0;
    for (const QPointer<JobPipeline>& job : m_jobs) {
        lookedBehind = std::max(lookedBehind, SegmentCommand::framesLookedBehind(job->job()));
    }
    if (keyframes.found) {
        m_plan = SegmentPlan::cutSparingly(SegmentCommand::timelineFrames(m_input, m_rate), m_rate,
                                           keyframes.seconds, m_cut.parts, lookedBehind);
    }
    if (!keyframes.found || m_plan.isWhole()) {
        // Marked as told so that a later stop() does not report an end to jobs that are still to
        // be written in one pass.
        m_told = true;
        emit notCut();
        return;
    }
    m_firstSlot = SegmentPlan::frameAt(keyframes.firstPictureSeconds, m_rate);
    // Both lists are indexed as m_jobs is. A filled m_commands is also the sign for removeParts()
    // that parts have names.
    for (const QPointer<JobPipeline>& job : m_jobs) {
        m_commands << SegmentCommand(job->job(), m_rate, m_firstSlot);
        m_partFrames << QList<qint64>(m_plan.count(), 0);
    }
    for (int job = 0; job < m_jobs.size(); ++job) {
        m_jobs.at(job)->onSharedStarted(startNote(job), true);
    }
    emit cutPlanned();
    startNextSegments();
    // A segment whose ffmpeg could not start has been taken out of m_running by its handler, so
    // the signal is sent only where one is left running.
    if (!m_running.empty()) {
        emit ffmpegStarted();
    }
}

QString SegmentedGroup::startNote(int job) const {
    if (job > 0) {
        return QStringLiteral("Note: written by the segments that decode \"%1\" once, shown "
                              "with \"%2\".")
            .arg(m_jobs.at(job)->job().input, m_jobs.constFirst()->job().output);
    }
    const QString outputs =
        m_jobs.size() == 1 ? QStringLiteral("the one output that codes")
                           : QString::number(m_jobs.size()) + QStringLiteral(" outputs that code");
    // The texts go into one arg() call, which fills all places in a single pass: a "%2" inside a
    // file name is left as it is. With 4 at once allowed but 3 segments planned, the note says 3.
    return QStringLiteral("Note: \"%1\" is written in %2 segments, %3 at once, each decoded once "
                          "for the %4 every frame on its own; each output's parts are then "
                          "joined without re-encoding.")
        .arg(m_jobs.constFirst()->job().input, QString::number(m_plan.count()),
             QString::number(std::min<qsizetype>(m_cut.atOnce, m_plan.count())), outputs);
}

// Segments count from 0 here and from 1 in the names: segment 0 of 3 is part 1 of 3. The name
// carries the plan's count, so the plan must not change once parts are being written.
QString SegmentedGroup::partPath(int job, int segment) const {
    return SegmentCommand::partPath(m_writing.at(job), segment + 1, int(m_plan.count()));
}

QStringList SegmentedGroup::partsOf(int job) const {
    QStringList parts;
    for (int segment = 0; segment < m_plan.count(); ++segment) {
        parts << partPath(job, segment);
    }
    return parts;
}

// The last segment takes what frames there are where their count is not known before.
bool SegmentedGroup::endsOpen(int segment) const {
    return !SegmentCommand::framesCounted(m_input) && segment + 1 == m_plan.count();
}

// Tops the running segments up to m_cut.atOnce: of 5 segments with 2 at once, 0 and 1 start now
// and 2 when either ends. m_ending is read on each turn because a failed start sets it from within
// startSegment().
void SegmentedGroup::startNextSegments() {
    while (!m_ending && m_nextSegment < m_plan.count() && int(m_running.size()) < m_cut.atOnce) {
        startSegment(m_nextSegment++);
    }
}

void SegmentedGroup::startSegment(int segment) {
    QStringList parts;
    for (int job = 0; job < m_jobs.size(); ++job) {
        parts << partPath(job, segment);
    }
    auto process = std::make_unique<FfmpegProcess>(m_settings);
    FfmpegProcess* started = process.get();
    // The lead job's block shows the segments' lines; each job's shows its join's.
    connect(started, &FfmpegProcess::lines, this, [this](const QStringList& lines) {
        if (m_jobs.constFirst()) {
            m_jobs.constFirst()->onSharedLines(lines);
        }
    });
    connect(started, &FfmpegProcess::finished, this,
            [this, started](int exitCode, QProcess::ExitStatus status) {
                onSegmentFinished(started, exitCode, status);
            });
    // Then it never reports finished.
    connect(started, &FfmpegProcess::failedToStart, this, [this, started](const QString& reason) {
        // Taken out first, so that fail() neither tries to end this process nor waits for it
        // before telling the jobs.
        takeRunning(started);
        m_startFailure = reason;
        emit ffmpegCouldNotStart(reason);
        fail(reason, 1, QProcess::NormalExit);
    });
    // Listed before it starts, as the handlers look the process up in m_running. `started` stays
    // valid: the move hands over ownership, not the object.
    m_running.push_back({segment, std::move(process)});
    // With -y ffmpeg overwrites a part left under the same name instead of asking.
    started->start(QStringList{QStringLiteral("-y")} +
                   SegmentCommand::sharedSegmentArguments(m_commands, m_plan.segments().at(segment),
                                                          parts, endsOpen(segment),
                                                          m_cut.threadsEach));
}

void SegmentedGroup::onSegmentFinished(FfmpegProcess* process, int exitCode,
                                       QProcess::ExitStatus status) {
    const int segment = takeRunning(process);
    if (segment < 0) {
        return;
    }
    // Noted before m_ending is looked at, so that a stall or damage seen by a segment that ends
    // during a stop still reaches the jobs.
    noteEnded(*process);
    if (m_ending) {
        endOnceIdle();
        return;
    }
    if (failed(exitCode, status)) {
        fail(m_plan.describe(segment, m_firstSlot, m_rate) + QStringLiteral(": ") +
                 process->failureReason(exitCode, status),
             exitCode, status);
        return;
    }
    // The segment wrote one part for each job, and each is counted by itself: segment 1 of two
    // jobs queues {1, 0} and {1, 1}.
    for (int job = 0; job < m_jobs.size(); ++job) {
        m_toCount.append({segment, job});
    }
    countNextPart();
    startNextSegments();
}

// Its segment, or -1 where it is not running; it goes once control is back in the event loop.
int SegmentedGroup::takeRunning(FfmpegProcess* process) {
    const auto found =
        std::find_if(m_running.begin(), m_running.end(), [process](const Running& running) {
            return running.process.get() == process;
        });
    if (found == m_running.end()) {
        return -1;
    }
    const int segment = found->segment;
    // The callers run inside this process's own signal, and onSegmentFinished() still reads its
    // failure and damage, so it must not be deleted on the spot.
    found->process.release()->deleteLater();
    m_running.erase(found);
    return segment;
}

// A stall sticks once seen; of damage and read failures the first one reported is kept.
void SegmentedGroup::noteEnded(const FfmpegProcess& process) {
    m_stalled = m_stalled || process.stalled();
    if (m_damage.isEmpty()) {
        m_damage = process.damageSummary();
    }
    if (m_readFailure.isEmpty()) {
        m_readFailure = process.readFailure();
    }
}

// One part at a time: ffprobe reads the part's packets only, quickly beside the encoders.
void SegmentedGroup::countNextPart() {
    // Called after each segment and after each count. A call made while a probe runs does nothing,
    // since onPartCounted() comes back here for the next part.
    if (m_probe || m_toCount.isEmpty() || m_ending) {
        return;
    }
    // The part stays at the head of the queue while it is counted; onPartCounted() takes it off
    // and so knows which part the answer is for.
    const auto [segment, job] = m_toCount.constFirst();
    runProbe(KeyframeProbe::packetCountArguments(partPath(job, segment)),
             &SegmentedGroup::onPartCounted);
}

void SegmentedGroup::onPartCounted(const QByteArray& answer) {
    if (m_ending) {
        endOnceIdle();
        return;
    }
    const auto [segment, job] = m_toCount.takeFirst();
    const qint64 written = KeyframeProbe::parsePacketCount(answer);
    const qint64 planned = m_plan.segments().at(segment).frameCount;
    // A part must hold exactly its planned frames: 239 of 240 fails the group. Only an open last
    // segment may differ, and it still needs at least one frame.
    if (endsOpen(segment) ? written < 1 : written != planned) {
        fail(QStringLiteral("%1 wrote %2 frames of %3 for \"%4\"; its parts are not joined")
                 .arg(m_plan.describe(segment, m_firstSlot, m_rate), QString::number(written),
                      QString::number(planned), m_jobs.at(job)->job().output),
             1, QProcess::NormalExit);
        return;
    }
    // The count found is kept rather than the planned one, as an open last segment may hold
    // another number and the join is given these figures.
    m_partFrames[job][segment] = written;
    ++m_counted;
    // Every job shows the group's progress, not its own: with 4 segments and 2 jobs there are 8
    // parts, so 2 counted give 0.9 * 2 / 8 = 0.225, and all 8 give 0.9.
    const qsizetype parts = m_plan.count() * m_jobs.size();
    for (const QPointer<JobPipeline>& each : m_jobs) {
        if (each) {
            each->onSharedProgress(SegmentedConversion::SegmentsShare * double(m_counted) /
                                   double(parts));
        }
    }
    // Parts are queued only after their segment has ended, so once all are counted no segment is
    // running and no probe is left.
    if (m_counted == parts) {
        startJoins();
        return;
    }
    countNextPart();
}

// Each job's join on its own: its outcome is its own from here on.
void SegmentedGroup::startJoins() {
    // From here endOnceIdle() returns at once, and the jobs hear of their end through tell(). The
    // number of joins left is set in full before the first one starts, so that an early failure
    // cannot bring it to zero while others are still to come.
    m_joining = true;
    m_joinsLeft = int(m_jobs.size());
    m_joins.resize(m_jobs.size());
    for (int job = 0; job < m_jobs.size(); ++job) {
        m_joins[job] = std::make_unique<FfmpegProcess>(m_settings);
        FfmpegProcess* join = m_joins[job].get();
        connect(join, &FfmpegProcess::lines, this, [this, job](const QStringList& lines) {
            if (m_jobs.at(job)) {
                m_jobs.at(job)->onSharedLines(lines);
            }
        });
        connect(join, &FfmpegProcess::progress, this, [this, job](double fraction) {
            if (m_jobs.at(job)) {
                // The join fills the share left after the segments: half way through, a job shows
                // 0.9 + 0.1 * 0.5 = 0.95.
                m_jobs.at(job)->onSharedProgress(SegmentedConversion::SegmentsShare +
                                                 (1.0 - SegmentedConversion::SegmentsShare) *
                                                     fraction);
            }
        });
        connect(join, &FfmpegProcess::finished, this,
                [this, job](int exitCode, QProcess::ExitStatus status) {
                    onJoinFinished(job, exitCode, status);
                });
        connect(join, &FfmpegProcess::failedToStart, this, [this, job](const QString& reason) {
            // Only this job fails: its parts go and it is told, while the other joins carry on.
            m_joins[job].release()->deleteLater();
            removeParts(job);
            JobPipeline::SharedEnd end;
            end.startFailure = reason;
            tell(job, end);
        });
        join->start(QStringList{QStringLiteral("-y")} +
                    m_commands.at(job).joinArguments(partsOf(job), m_partFrames.at(job),
                                                     m_writing.at(job)));
    }
}

void SegmentedGroup::onJoinFinished(int job, int exitCode, QProcess::ExitStatus status) {
    // Emptying the slot keeps runningJoins() from listing a join that has ended. The object lives
    // on until the event loop, so it can still be read below.
    FfmpegProcess* join = m_joins[job].release();
    join->deleteLater();
    removeParts(job);
    JobPipeline::SharedEnd end;
    end.exitCode = exitCode;
    end.exitStatus = status;
    // What the segments saw comes first, since they decoded the picture; the join's own finding is
    // used where they reported none.
    end.damage = m_damage.isEmpty() ? join->damageSummary() : m_damage;
    end.readFailure = m_readFailure.isEmpty() ? join->readFailure() : m_readFailure;
    end.framesWritten = join->framesWritten();
    end.failure = failed(exitCode, status) ? join->failureReason(exitCode, status) : QString();
    end.stopped = m_stopped;
    end.stalled = m_stalled || join->stalled();
    end.mayBeWhole = false;
    tell(job, end);
}

void SegmentedGroup::fail(const QString& reason, int exitCode, QProcess::ExitStatus status) {
    // The first failure is the one reported. A crash may come with exit code 0, which is turned
    // into 1 so that the jobs never hear a failure with a success code.
    if (m_failure.isEmpty()) {
        m_failure = reason;
        m_failedExitCode = exitCode == 0 ? 1 : exitCode;
        m_failedStatus = status;
    }
    m_ending = true;
    endAll(false);
    // Tells the jobs now if nothing is running; otherwise the handler of the last process or probe
    // to end does it.
    endOnceIdle();
}

void SegmentedGroup::stop() {
    m_stopped = true;
    m_ending = true;
    // Each join still running reports to its own job as it ends, and a job whose join is already
    // done keeps its result.
    if (m_joining) {
        FfmpegProcess::endEach(runningJoins(), false);
        return;
    }
    endAll(false);
    endOnceIdle();
}

void SegmentedGroup::abort() {
    m_stopped = true;
    m_ending = true;
    endAll(true);
    FfmpegProcess::endEach(runningJoins(), true);
}

// Returns a copy of the pointers, because a join's handler empties its slot in m_joins and may run
// while the caller is waiting.
std::vector<FfmpegProcess*> SegmentedGroup::runningJoins() const {
    std::vector<FfmpegProcess*> joins;
    for (const std::unique_ptr<FfmpegProcess>& join : m_joins) {
        if (join) {
            joins.push_back(join.get());
        }
    }
    return joins;
}

// The probe and every segment's ffmpeg end; `wait`: killed at once, and waited for.
void SegmentedGroup::endAll(bool wait) {
    if (m_probe) {
        // Held in a local pointer: the answer may run during the wait and release m_probe, but the
        // object itself is only deleted later.
        QProcess* probe = m_probe.get();
        probe->kill();
        if (wait) {
            probe->waitForFinished(-1);
        }
    }
    // Collected first, as a segment that ends takes itself out of m_running, which would upset a
    // loop over that list.
    std::vector<FfmpegProcess*> processes;
    for (const Running& running : m_running) {
        processes.push_back(running.process.get());
    }
    FfmpegProcess::endEach(processes, wait);
}

// Once nothing of the segments runs any more, every job hears of the stop or the failure.
void SegmentedGroup::endOnceIdle() {
    if (m_told || m_joining || m_probe || !m_running.empty()) {
        return;
    }
    // Set before any job is told, so that a call back into the group from a job's handler cannot
    // tell them all again.
    m_told = true;
    JobPipeline::SharedEnd end;
    end.startFailure = m_startFailure;
    // A stop outranks a failure: the jobs then get the stopped exit code with a normal exit, even
    // if a segment had failed before.
    end.exitCode = m_stopped ? SegmentedConversion::StoppedExitCode : m_failedExitCode;
    end.exitStatus = m_stopped ? QProcess::NormalExit : m_failedStatus;
    end.failure = m_failure;
    end.stopped = m_stopped;
    end.stalled = m_stalled;
    end.damage = m_damage;
    end.mayBeWhole = false;
    // Removed before the jobs are told, so that each job's parts are gone by the time it settles.
    // It covers deleted jobs too, as the names come from m_writing.
    for (int job = 0; job < m_jobs.size(); ++job) {
        removeParts(job);
    }
    for (const QPointer<JobPipeline>& job : m_jobs) {
        if (job) {
            job->onSharedFinished(end);
        }
    }
    emit finished();
}

void SegmentedGroup::tell(int job, const JobPipeline::SharedEnd& end) {
    // Counted down even where the job has been deleted; otherwise finished() would never come.
    --m_joinsLeft;
    if (m_jobs.at(job)) {
        m_jobs.at(job)->onSharedFinished(end);
    }
    if (m_joinsLeft == 0 && !m_told) {
        m_told = true;
        emit finished();
    }
}

// Only once segments were planned: before, no part has a name.
void SegmentedGroup::removeParts(int job) const {
    if (m_commands.isEmpty()) {
        return;
    }
    // Removing a part that was never written, or is already gone, merely fails, so this may run at
    // any point after planning and more than once.
    for (const QString& part : partsOf(job)) {
        QFile::remove(part);
    }
}

} // namespace Reelprep
