#include "SegmentedConversion.h"

#include "KeyframeProbe.h"
#include "PipedParts.h"
#include "SegmentBudget.h"
#include "SegmentCommand.h"
#include "checks/DiskGuard.h"
#include "ffmpeg/ChildProcessTie.h"
#include "ffmpeg/ProgressParser.h"

#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace Reelprep {

SegmentedConversion::SegmentedConversion(const RunSettings& settings, Job job, MediaInfo input,
                                         int parts, int atOnce, int threadsEach, QObject* parent)
    : QObject(parent), m_settings(settings), m_job(std::move(job)), m_input(std::move(input)),
      m_parts(std::max(1, parts)), m_atOnce(std::max(1, atOnce)),
      m_threadsEach(std::max(0, threadsEach)), m_joinSettings(settings) {}

SegmentedConversion::~SegmentedConversion() {
    m_reported = true;
    endAll(true);
    removeParts();
}

void SegmentedConversion::start(const QString& outputPath) {
    m_outputPath = outputPath;
    probeKeyframes();
}

void SegmentedConversion::runSegment(int number, const QString& outputPath) {
    m_onlySegment = number - 1;
    start(outputPath);
}

void SegmentedConversion::joinParts(const QStringList& parts, const QList<qint64>& partFrames,
                                    const QString& outputPath) {
    m_joinedParts = parts;
    m_joinedFrames = partFrames;
    start(outputPath);
}

QStringList SegmentedConversion::partPaths() const {
    if (m_pipedParts) {
        return m_pipedParts->parts();
    }
    QStringList paths;
    const int count = int(m_plan.count());
    for (int segment = 1; segment <= count; ++segment) {
        paths << SegmentCommand::partPath(m_outputPath, segment, count);
    }
    return paths;
}

void SegmentedConversion::probeKeyframes() {
    // A recording joined from parts, or a camera's proxy, is read through the concat demuxer:
    // its keyframes are the parts', not one file's.
    if (m_settings.ffprobeProgram.isEmpty() || !m_job.laterParts.isEmpty() ||
        !m_job.cameraProxies.isEmpty()) {
        startWhole(m_job.arguments);
        return;
    }
    m_probe = std::make_unique<QProcess>();
    endWithThisProcess(*m_probe);
    m_probe->setStandardInputFile(QProcess::nullDevice());
    m_probe->setStandardErrorFile(QProcess::nullDevice());
    connect(m_probe.get(), &QProcess::finished, this, &SegmentedConversion::onKeyframes);
    connect(m_probe.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            onKeyframes();
        }
    });
    QTimer::singleShot(m_settings.probeTimeout, m_probe.get(),
                       [probe = m_probe.get()] { probe->kill(); });
    m_probe->start(m_settings.ffprobeProgram, KeyframeProbe::arguments(m_job.input));
}

void SegmentedConversion::onKeyframes() {
    if (!m_probe) {
        return;
    }
    const QByteArray listing = m_probe->readAllStandardOutput();
    m_probe.release()->deleteLater();
    if (m_ending) {
        report(StoppedExitCode, QProcess::NormalExit);
        return;
    }
    const KeyframeProbe::Keyframes keyframes = KeyframeProbe::parse(listing);
    const FrameRate rate = SegmentCommand::writtenRate(m_job, m_input);
    if (keyframes.found) {
        m_firstSlot = SegmentPlan::frameAt(keyframes.firstPictureSeconds, rate);
        m_plan = SegmentPlan::cutSparingly(SegmentCommand::timelineFrames(m_input, rate), rate,
                                           keyframes.seconds, m_parts,
                                           SegmentCommand::framesLookedBehind(m_job));
    }
    // The keyframes give where the picture starts on the timeline, which the join keeps.
    if (!m_joinedParts.isEmpty()) {
        m_joining = true;
        startWhole(SegmentCommand(m_job, rate, m_firstSlot)
                       .joinArguments(m_joinedParts, m_joinedFrames, m_outputPath));
        return;
    }
    if (m_onlySegment >= 0 && m_onlySegment >= m_plan.count()) {
        fail(QStringLiteral("the clip has no segment %1 (%2 in all)")
                 .arg(m_onlySegment + 1)
                 .arg(m_plan.count()),
             1, QProcess::NormalExit);
        return;
    }
    if (m_onlySegment < 0 && m_plan.isWhole()) {
        startWhole(m_job.arguments);
        return;
    }
    m_nextSegment = m_onlySegment >= 0 ? m_onlySegment : 0;
    m_partFrames = QList<qint64>(m_plan.count(), 0);
    m_framesMade = QList<qint64>(m_plan.count(), 0);
    if (m_onlySegment < 0) {
        startPipedJoin();
    }
    emit lines(
        {(m_pipedParts ? QStringLiteral("Written in %1 segments, joined without "
                                        "re-encoding as they come (the parts in memory).")
                       : QStringLiteral("Written in %1 segments, joined without re-encoding."))
             .arg(m_plan.count())});
    startNextSegments();
}

// The last segment takes what frames there are where their count is not known before: a
// variable-rate clip's, or one whose container does not index its frames.
bool SegmentedConversion::endsOpen(int segment) const {
    return !SegmentCommand::framesCounted(m_input) && segment + 1 == m_plan.count();
}

void SegmentedConversion::startNextSegments() {
    const int last = m_onlySegment >= 0 ? m_onlySegment : int(m_plan.count()) - 1;
    // A join fed in order runs beside the segments and takes none of their places.
    const auto segmentsRunning = [this] {
        return int(std::count_if(m_running.begin(), m_running.end(),
                                 [](const Running& running) { return running.segment >= 0; }));
    };
    while (!m_ending && m_nextSegment <= last && segmentsRunning() < m_atOnce) {
        startSegment(m_nextSegment++);
    }
}

// Where memory holds the parts, the join starts before the segments and takes each part as it
// is checked: its ffmpeg waits for the next part without a stall watchdog, which comes back once
// the last part is fed; until then a join that takes nothing of a ready part fails the feed.
// Elsewhere the parts go beside the output, joined once all are written.
void SegmentedConversion::startPipedJoin() {
    const int count = int(m_plan.count());
    const qint64 eachSegmentHolds = m_job.format
                                        ? SegmentBudget::segmentBytes(*m_job.format, m_input.width,
                                                                      m_input.height, m_threadsEach)
                                        : 0;
    // While the join waits for parts, the feeder's patience is its stall watchdog.
    m_pipedParts = PipedParts::make(m_outputPath, count, estimateOutputBytes(m_job, m_input),
                                    eachSegmentHolds * m_atOnce, m_settings.stallTimeout);
    if (!m_pipedParts) {
        return;
    }
    PartFeeder* feeder = &m_pipedParts->feeder();
    connect(feeder, &PartFeeder::allFed, this,
            [this] { m_joinSettings.stallTimeout = m_settings.stallTimeout; });
    connect(feeder, &PartFeeder::failed, this, [this](int segment, const QString& reason) {
        if (!m_ending) {
            fail(segmentName(segment) + QStringLiteral(": ") + reason, 1, QProcess::NormalExit);
        }
    });
    QList<qint64> planned;
    for (const Segment& segment : m_plan.segments()) {
        planned << segment.frameCount;
    }
    m_joinSettings.stallTimeout = std::chrono::milliseconds(0);
    m_joining = true;
    const SegmentCommand command(m_job, SegmentCommand::writtenRate(m_job, m_input), m_firstSlot);
    startWhole(m_pipedParts->keepingTimecode(
        command.joinArguments(m_pipedParts->pipes(), planned, m_outputPath), m_input.timecode));
}

FfmpegProcess* SegmentedConversion::launch(int segment, const QStringList& arguments,
                                           double startInInput) {
    const bool pipedJoin = segment < 0 && m_pipedParts;
    const FfmpegSettings& settings =
        pipedJoin ? m_joinSettings : static_cast<const FfmpegSettings&>(m_settings);
    auto process = std::make_unique<FfmpegProcess>(settings);
    process->setStartInInput(startInInput);
    FfmpegProcess* started = process.get();
    connect(started, &FfmpegProcess::lines, this, &SegmentedConversion::lines);
    connect(started, &FfmpegProcess::failedToStart, this, [this](const QString& reason) {
        m_ending = true;
        endAll(false);
        removeParts();
        if (!m_reported) {
            m_reported = true;
            emit failedToStart(reason);
        }
    });
    m_running.push_back({segment, std::move(process)});
    const bool pipedPart = segment >= 0 && m_pipedParts;
    started->start(QStringList{QStringLiteral("-y")} +
                   (pipedPart ? PipedParts::readableInOnePass(arguments) : arguments));
    return started;
}

void SegmentedConversion::startSegment(int segment) {
    const SegmentCommand command(m_job, SegmentCommand::writtenRate(m_job, m_input), m_firstSlot);
    const Segment& planned = m_plan.segments().at(segment);
    const QStringList arguments = command.segmentArguments(planned, partPaths().at(segment),
                                                           endsOpen(segment), m_threadsEach);
    FfmpegProcess* process = launch(segment, arguments, startInInput(planned));
    connect(process, &FfmpegProcess::finished, this,
            [this, process](int exitCode, QProcess::ExitStatus status) {
                onSegmentFinished(process, exitCode, status);
            });
    connect(process, &FfmpegProcess::framesMade, this,
            [this, segment](qint64 frames) { onSegmentFrames(segment, frames); });
}

void SegmentedConversion::onSegmentFinished(FfmpegProcess* process, int exitCode,
                                            QProcess::ExitStatus status) {
    const auto found =
        std::find_if(m_running.begin(), m_running.end(), [process](const Running& running) {
            return running.process.get() == process;
        });
    if (found == m_running.end()) {
        return;
    }
    const int segment = found->segment;
    found->process.release()->deleteLater();
    m_running.erase(found);
    keepWhatItSaw(*process);
    const QString name = segmentName(segment);
    if (m_ending) {
        if (m_running.empty() && m_pendingEnd) {
            removeParts();
            report(m_pendingEnd->first, m_pendingEnd->second);
        }
        return;
    }
    if (status != QProcess::NormalExit || exitCode != 0) {
        fail(name + QStringLiteral(": ") + process->failureReason(exitCode, status), exitCode,
             status);
        return;
    }
    const Segment& planned = m_plan.segments().at(segment);
    const qint64 written = process->framesWritten().value_or(-1);
    const bool openEnd = endsOpen(segment);
    if (openEnd ? written < 1 : written != planned.frameCount) {
        fail(QStringLiteral("%1 wrote %2 frames of %3; its part is not joined")
                 .arg(name)
                 .arg(written)
                 .arg(planned.frameCount),
             1, QProcess::NormalExit);
        return;
    }
    m_partFrames[segment] = written;
    m_framesMade[segment] = planned.frameCount;
    ++m_segmentsDone;
    showSegmentsProgress();
    if (m_pipedParts) {
        m_pipedParts->feeder().feed(segment, partPaths().at(segment));
    }
    if (m_onlySegment >= 0) {
        m_framesWritten = written;
        report(0, QProcess::NormalExit);
        return;
    }
    if (m_segmentsDone == m_plan.count() && !m_pipedParts) {
        const SegmentCommand command(m_job, SegmentCommand::writtenRate(m_job, m_input),
                                     m_firstSlot);
        m_joining = true;
        startWhole(command.joinArguments(partPaths(), m_partFrames, m_outputPath));
        return;
    }
    startNextSegments();
}

// An open end may write more frames than the plan has, or fewer: it counts as planned once done.
void SegmentedConversion::onSegmentFrames(int segment, qint64 frames) {
    if (m_ending || segment >= m_framesMade.size()) {
        return;
    }
    m_framesMade[segment] = std::min(frames, m_plan.segments().at(segment).frameCount);
    showSegmentsProgress();
}

// The segments' share goes by the frames they have written, of all the job writes (of its own
// segment's, for a segment run alone): each segment's ffmpeg starts far into the input, and
// its position there says nothing of how much of its own work is done.
void SegmentedConversion::showSegmentsProgress() {
    const qint64 all =
        m_onlySegment >= 0 ? m_plan.segments().at(m_onlySegment).frameCount : m_plan.frames();
    if (all <= 0) {
        return;
    }
    qint64 made = 0;
    for (const qint64 frames : std::as_const(m_framesMade)) {
        made += frames;
    }
    showProgress(SegmentsShare * double(std::min(made, all)) / double(all));
}

// As FfmpegProcess, once for each whole percent; never back, whichever ffmpeg reports.
void SegmentedConversion::showProgress(double fraction) {
    const int percent = ProgressParser::wholePercent(fraction);
    if (percent > m_percentShown) {
        m_percentShown = percent;
        emit progress(std::clamp(fraction, 0.0, 1.0));
    }
}

// Where the segment's first frame is shown, in seconds from the input's start: its ffmpeg's
// own time starts there.
double SegmentedConversion::startInInput(const Segment& segment) const {
    return SegmentPlan::frameSeconds(m_firstSlot + segment.firstFrame,
                                     SegmentCommand::writtenRate(m_job, m_input));
}

QString SegmentedConversion::segmentName(int segment) const {
    return m_plan.describe(segment, m_firstSlot, SegmentCommand::writtenRate(m_job, m_input));
}

// The first of its ffmpeg to see a stall, damage or a read failure says it for the job.
void SegmentedConversion::keepWhatItSaw(const FfmpegProcess& process) {
    m_stalled = m_stalled || process.stalled();
    if (m_damage.isEmpty()) {
        m_damage = process.damageSummary();
    }
    if (m_readFailure.isEmpty()) {
        m_readFailure = process.readFailure();
    }
}

void SegmentedConversion::startWhole(const QStringList& arguments) {
    QStringList written = arguments;
    if (!m_joining) {
        written.last() = m_outputPath;
    }
    FfmpegProcess* process = launch(-1, written);
    connect(process, &FfmpegProcess::finished, this, &SegmentedConversion::onWholeFinished);
    const double before = m_joining ? SegmentsShare : 0.0;
    connect(process, &FfmpegProcess::progress, this, [this, before](double fraction) {
        // A join fed in order says where it is in the clip: the segments' share says it until
        // the last is written.
        if (!m_pipedParts || m_segmentsDone == m_plan.count()) {
            showProgress(before + (1.0 - before) * fraction);
        }
    });
}

void SegmentedConversion::onWholeFinished(int exitCode, QProcess::ExitStatus status) {
    const auto found = std::find_if(m_running.begin(), m_running.end(),
                                    [](const Running& running) { return running.segment < 0; });
    if (found == m_running.end()) {
        return;
    }
    FfmpegProcess* process = found->process.release();
    process->deleteLater();
    m_running.erase(found);
    keepWhatItSaw(*process);
    m_framesWritten = process->framesWritten();
    // A join fed in order ended beside its segments: the last of them to end reports.
    if (m_pipedParts && m_ending && m_pendingEnd) {
        if (m_running.empty()) {
            removeParts();
            report(m_pendingEnd->first, m_pendingEnd->second);
        }
        return;
    }
    if (!m_running.empty()) {
        fail(QStringLiteral("the join ended before every segment was written: ") +
                 process->failureReason(exitCode, status),
             exitCode, status);
        return;
    }
    if (status != QProcess::NormalExit || exitCode != 0) {
        m_failure = process->failureReason(exitCode, status);
    } else if (m_joining) {
        // Its ffmpeg's last position may fall a frame short of the input's length.
        showProgress(1.0);
    }
    removeParts();
    report(exitCode, status);
}

void SegmentedConversion::fail(const QString& reason, int exitCode, QProcess::ExitStatus status) {
    m_failure = reason;
    m_ending = true;
    m_pendingEnd = {exitCode == 0 ? 1 : exitCode, status};
    endAll(false);
    if (m_running.empty()) {
        removeParts();
        report(m_pendingEnd->first, m_pendingEnd->second);
    }
}

void SegmentedConversion::beginStopping() {
    m_ending = true;
    if (!m_pendingEnd) {
        m_pendingEnd = {StoppedExitCode, QProcess::NormalExit};
    }
}

void SegmentedConversion::terminate() {
    beginStopping();
    if (m_probe) {
        m_probe->kill();
        return;
    }
    endAll(false);
    if (m_running.empty()) {
        removeParts();
        report(m_pendingEnd->first, m_pendingEnd->second);
    }
}

void SegmentedConversion::killAndWait() {
    beginStopping();
    if (m_probe) {
        m_probe->kill();
        m_probe->waitForFinished(-1);
    }
    endAll(true);
    removeParts();
    report(m_pendingEnd->first, m_pendingEnd->second);
}

// Each ffmpeg still running ends; `wait`: killed at once, and waited for.
void SegmentedConversion::endAll(bool wait) {
    // A join waiting for a part that will not come is let go at once.
    if (m_pipedParts) {
        m_pipedParts->feeder().stop();
    }
    if (wait && m_probe) {
        m_probe->kill();
        m_probe->waitForFinished(-1);
    }
    std::vector<FfmpegProcess*> processes;
    for (const Running& running : m_running) {
        processes.push_back(running.process.get());
    }
    for (FfmpegProcess* process : processes) {
        if (wait) {
            process->killAndWait();
        } else {
            process->terminate();
        }
    }
    if (wait) {
        m_running.clear();
    }
}

// A segment run alone keeps its checked part, and never touches the others' (another node's).
void SegmentedConversion::removeParts() {
    m_pipedParts.reset();
    const QStringList parts = partPaths();
    if (m_onlySegment < 0) {
        for (const QString& part : parts) {
            QFile::remove(part);
        }
    } else if (m_ending && m_onlySegment < parts.size()) {
        QFile::remove(parts.at(m_onlySegment));
    }
}

QString SegmentedConversion::damageSummary() const {
    return m_damage;
}

QString SegmentedConversion::readFailure() const {
    return m_readFailure;
}

std::optional<qint64> SegmentedConversion::framesWritten() const {
    return m_framesWritten;
}

QString SegmentedConversion::failureReason(int exitCode, QProcess::ExitStatus exitStatus) const {
    if (!m_failure.isEmpty()) {
        return m_failure;
    }
    return exitStatus == QProcess::CrashExit
               ? QStringLiteral("ffmpeg crashed")
               : QStringLiteral("ffmpeg exited with code %1").arg(exitCode);
}

void SegmentedConversion::report(int exitCode, QProcess::ExitStatus status) {
    if (!m_reported) {
        m_reported = true;
        emit finished(exitCode, status);
    }
}

} // namespace Reelprep
