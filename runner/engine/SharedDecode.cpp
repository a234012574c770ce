#include "SharedDecode.h"

#include "JobTable.h"
#include "OutputFormat.h"

#include <QDir>
#include <algorithm>

namespace Reelprep {

SharedDecode::SharedDecode(const QList<JobPipeline*>& jobs, const RunSettings& settings,
                           QObject* parent)
    : QObject(parent), m_settings(settings) {
    for (JobPipeline* job : jobs) {
        m_jobs << job;
        m_inputs << job->job().inputIndex;
        m_waiting << job->index();
        m_unsettled << job->index();
        job->shareDecoding();
        connect(job, &JobPipeline::staged, this, [this](int index) {
            m_waiting.remove(index);
            onStagedOrSettled();
        });
        connect(job, &JobPipeline::settled, this,
                [this](const JobResult& result) { onSettled(result.index); });
        connect(job, &JobPipeline::wantsRunApart, this, &SharedDecode::onWantsRunApart);
        connect(job, &JobPipeline::converted, this, &SharedDecode::onConverted);
    }
}

bool SharedDecode::holdsSlot() const {
    return !m_unsettled.isEmpty() &&
           (!m_decided || m_ffmpeg != nullptr || m_segmented != nullptr ||
            !m_awaitingVerdicts.isEmpty() || m_runningApart >= 0 || !m_apartQueue.isEmpty());
}

void SharedDecode::stop() {
    const bool heldSlot = holdsSlot();
    m_stopRequested = true;
    m_apartQueue.clear();
    if (m_ffmpeg) {
        m_ffmpeg->terminate();
    }
    if (m_segmented) {
        m_segmented->stop();
    }
    afterChange(heldSlot);
}

void SharedDecode::abort() {
    m_stopRequested = true;
    m_apartQueue.clear();
    if (m_ffmpeg) {
        m_ffmpeg->killAndWait();
    }
    if (m_segmented) {
        m_segmented->abort();
    }
}

// Every job has prepared: the staged ones are written together, or one on its own.
void SharedDecode::onStagedOrSettled() {
    if (m_decided || !m_waiting.isEmpty() || m_stopRequested) {
        return;
    }
    const bool heldSlot = holdsSlot();
    m_decided = true;
    for (const QPointer<JobPipeline>& job : m_jobs) {
        if (job && m_unsettled.contains(job->index())) {
            m_sharing << job;
        }
    }
    if (m_sharing.size() >= 2) {
        if (!startSegmented()) {
            startShared();
        }
    } else {
        for (const QPointer<JobPipeline>& job : std::exchange(m_sharing, {})) {
            m_apartQueue << job->index();
        }
        runNextApart();
    }
    afterChange(heldSlot);
}

// Where the budget cuts the clip, the outputs a SegmentedGroup can write go to it, and the
// others start once it has planned the segments. A farm's job line (--segment K/N) writes its
// file's shared outputs whole, as it always did.
bool SharedDecode::startSegmented() {
    if (!m_segmentRun || m_settings.segmentShare.isSet()) {
        return false;
    }
    QList<JobPipeline*> staged;
    for (const QPointer<JobPipeline>& job : m_sharing) {
        staged << job;
    }
    const QList<JobPipeline*> segmented = SegmentedGroup::cuttable(staged, m_settings);
    if (segmented.isEmpty()) {
        return false;
    }
    SegmentBudget::Run run = *m_segmentRun;
    // The outputs written whole take cores beside the segments.
    if (segmented.size() < staged.size()) {
        ++run.conversionsRunning;
    }
    const SegmentBudget::Cut cut = SegmentedGroup::decide(segmented, m_settings.segments, run);
    // The parts and the joined outputs lie on the disk together until the joins end.
    if (cut.parts < 2 || !std::all_of(segmented.cbegin(), segmented.cend(), [](JobPipeline* job) {
            return job->reserveSegmentParts();
        })) {
        return false;
    }
    m_segmented = std::make_unique<SegmentedGroup>(segmented, cut, m_settings);
    connect(m_segmented.get(), &SegmentedGroup::ffmpegStarted, this, &SharedDecode::ffmpegStarted);
    connect(m_segmented.get(), &SegmentedGroup::ffmpegCouldNotStart, this,
            &SharedDecode::ffmpegCouldNotStart);
    connect(m_segmented.get(), &SegmentedGroup::cutPlanned, this,
            [this, segmented] { startWhole(segmented); });
    connect(m_segmented.get(), &SegmentedGroup::notCut, this, [this] { onSegmentedDone(true); });
    connect(m_segmented.get(), &SegmentedGroup::finished, this, [this] { onSegmentedDone(false); });
    m_segmented->start();
    return true;
}

// Beside the segments: the outputs that are not cut, once each.
void SharedDecode::startWhole(const QList<JobPipeline*>& segmented) {
    m_sharing.removeIf(
        [&segmented](const QPointer<JobPipeline>& job) { return segmented.contains(job.get()); });
    if (m_sharing.size() >= 2) {
        startShared();
        return;
    }
    for (const QPointer<JobPipeline>& job : std::exchange(m_sharing, {})) {
        m_apartQueue << job->index();
    }
    runNextApart();
}

// `notCut`: nothing was written, and every job runs in the one shared ffmpeg after all.
void SharedDecode::onSegmentedDone(bool notCut) {
    const bool heldSlot = holdsSlot();
    // Called from within its own signal.
    m_segmented.release()->deleteLater();
    if (notCut && !m_stopRequested) {
        startShared();
    }
    afterChange(heldSlot);
}

void SharedDecode::startShared() {
    QList<Job> jobs;
    for (const QPointer<JobPipeline>& job : m_sharing) {
        jobs << job->job();
    }
    const QStringList hashesOutput = sourceHashesOutput();
    // The command shown is the one run, the source's hashes included.
    const QString command =
        sharedArgumentLine(jobs) +
        (hashesOutput.isEmpty() ? QString()
                                : QStringLiteral(" -map 0:v:0 -f %1 \"%2\"")
                                      .arg(m_settings.frameHashMuxer(), hashesOutput.constLast()));
    const QString lead = m_sharing.first()->job().output;
    for (const QPointer<JobPipeline>& job : m_sharing) {
        const bool leads = job == m_sharing.first();
        job->onSharedStarted(
            leads ? QStringLiteral("Note: one ffmpeg reads \"%1\" once for its %2 outputs:\n"
                                   "ffmpeg %3")
                        .arg(job->job().input)
                        .arg(m_sharing.size())
                        .arg(command)
                  : QStringLiteral("Note: written by the one ffmpeg that reads \"%1\" once, "
                                   "shown with \"%2\".")
                        .arg(job->job().input, lead),
            leads);
    }
    const Job& first = m_sharing.first()->job();
    QStringList arguments{QStringLiteral("-y")};
    arguments << first.arguments.mid(0, first.inputArgumentCount());
    for (const QPointer<JobPipeline>& job : m_sharing) {
        arguments << job->outputArguments();
    }
    arguments << hashesOutput;
    m_ffmpeg = std::make_unique<FfmpegProcess>(m_settings);
    connect(m_ffmpeg.get(), &FfmpegProcess::lines, this, [this](const QStringList& lines) {
        if (m_sharing.first()) {
            m_sharing.first()->onSharedLines(lines);
        }
    });
    connect(m_ffmpeg.get(), &FfmpegProcess::progress, this, [this](double fraction) {
        for (const QPointer<JobPipeline>& job : m_sharing) {
            if (job) {
                job->onSharedProgress(fraction);
            }
        }
    });
    connect(m_ffmpeg.get(), &FfmpegProcess::finished, this, &SharedDecode::onFinished);
    connect(m_ffmpeg.get(), &FfmpegProcess::failedToStart, this, &SharedDecode::onFailedToStart);
    m_ffmpeg->start(arguments);
    if (m_ffmpeg) {
        emit ffmpegStarted();
    }
}

// One more output of the shared ffmpeg, the source's per-frame hashes, where a thorough check
// will compare a lossless output's frames with them; empty where none will.
QStringList SharedDecode::sourceHashesOutput() {
    const bool compares = m_settings.verifyFrames &&
                          std::any_of(m_sharing.cbegin(), m_sharing.cend(), [](const auto& job) {
                              return job->job().format != nullptr && job->job().format->lossless;
                          });
    if (!compares) {
        return {};
    }
    m_sourceHashes.emplace(
        QDir(QDir::tempPath()).filePath(QStringLiteral("reelprep-XXXXXX.framemd5")));
    if (!m_sourceHashes->open()) {
        // Each check then decodes the source itself.
        m_sourceHashes.reset();
        return {};
    }
    m_sourceHashes->close();
    return {QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-f"),
            m_settings.frameHashMuxer(), m_sourceHashes->fileName()};
}

void SharedDecode::onFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    const bool failed = exitStatus != QProcess::NormalExit || exitCode != 0;
    JobPipeline::SharedEnd end;
    end.exitCode = exitCode;
    end.exitStatus = exitStatus;
    end.damage = m_ffmpeg->damageSummary();
    end.readFailure = m_ffmpeg->readFailure();
    end.framesWritten = m_ffmpeg->framesWritten();
    end.failure = failed ? m_ffmpeg->failureReason(exitCode, exitStatus) : QString();
    end.stopped = m_stopRequested;
    end.stalled = m_ffmpeg->stalled();
    if (!failed && m_sourceHashes) {
        end.sourceHashes = m_sourceHashes->fileName();
    }
    if (failed && !m_stopRequested) {
        for (const QPointer<JobPipeline>& job : m_sharing) {
            if (job) {
                m_awaitingVerdicts << job->index();
            }
        }
    }
    endShared(end);
}

void SharedDecode::onFailedToStart(const QString& reason) {
    emit ffmpegCouldNotStart(reason);
    JobPipeline::SharedEnd end;
    end.startFailure = reason;
    endShared(end);
}

void SharedDecode::endShared(const JobPipeline::SharedEnd& end) {
    const bool heldSlot = holdsSlot();
    // Called from the process's own signal: it goes once control is back in the event loop.
    m_ffmpeg.release()->deleteLater();
    for (const QPointer<JobPipeline>& job : m_sharing) {
        if (job) {
            // ffmpeg counts the frames of its first output's picture only.
            JobPipeline::SharedEnd own = end;
            if (job != m_sharing.first()) {
                own.framesWritten.reset();
            }
            job->onSharedFinished(own);
        }
    }
    afterChange(heldSlot);
}

void SharedDecode::onWantsRunApart(int index) {
    const bool heldSlot = holdsSlot();
    m_awaitingVerdicts.remove(index);
    m_apartQueue << index;
    if (m_runningApart < 0 && m_awaitingVerdicts.isEmpty()) {
        runNextApart();
    }
    afterChange(heldSlot);
}

// One at a time, in the one slot; after the shared run's verdicts are all in, so that the
// outputs that are whole are settled first.
void SharedDecode::runNextApart() {
    while (m_runningApart < 0 && !m_apartQueue.isEmpty() && !m_stopRequested) {
        const int index = m_apartQueue.takeFirst();
        for (const QPointer<JobPipeline>& job : m_jobs) {
            if (job && job->index() == index) {
                m_runningApart = index;
                job->runApart();
            }
        }
    }
}

void SharedDecode::onConverted(int index) {
    if (index != m_runningApart) {
        return;
    }
    const bool heldSlot = holdsSlot();
    m_runningApart = -1;
    runNextApart();
    afterChange(heldSlot);
}

void SharedDecode::onSettled(int index) {
    const bool heldSlot = holdsSlot();
    m_waiting.remove(index);
    m_unsettled.remove(index);
    m_awaitingVerdicts.remove(index);
    if (index == m_runningApart) {
        m_runningApart = -1;
    }
    if (m_awaitingVerdicts.isEmpty()) {
        runNextApart();
    }
    onStagedOrSettled();
    afterChange(heldSlot);
    if (m_unsettled.isEmpty()) {
        emit finished();
    }
}

void SharedDecode::afterChange(bool heldSlot) {
    if (heldSlot && !holdsSlot()) {
        emit slotFreed();
    }
}

} // namespace Reelprep
