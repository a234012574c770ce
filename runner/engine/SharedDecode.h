#pragma once

#include "JobPipeline.h"
#include "RunSettings.h"
#include "SegmentBudget.h"
#include "SegmentedGroup.h"
#include "ffmpeg/FfmpegProcess.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTemporaryFile>
#include <memory>
#include <optional>

namespace Reelprep {

// One ffmpeg that reads a file once and writes the outputs of several of its jobs. Created by
// the runner for a file's jobs that need converting, before they start; each job prepares and
// stages its own output (JobPipeline::shareDecoding), and once each is staged or settled the
// shared ffmpeg starts with "-y -i INPUT" and every staged job's own options and partial file.
// It takes one of the conversions at once while anything of it converts. When ffmpeg exits
// with an error (not a stop), a job keeps its output only if it is shown whole; the others are
// converted again on their own, one after another, in the same slot. A file with only one
// staged job converts it on its own. With verifyFrames, it also hashes the file's frames for
// the thorough checks of its lossless outputs, so that they need not decode it again. Lives on the
// runner's thread; never blocks but in abort(). `settings` must outlive it.
//
// Given the run (cutWith) and where the budget cuts the clip, the outputs whose formats code
// every frame on its own are written by segments that decode the file once for all of them
// (SegmentedGroup); the others run once, whole, beside them: one shared ffmpeg for two or more,
// an ffmpeg of its own for one. Where the clip cannot be cut after all, all run as above.
class SharedDecode : public QObject {
    Q_OBJECT

public:
    SharedDecode(const QList<JobPipeline*>& jobs, const RunSettings& settings,
                 QObject* parent = nullptr);

    // Before its jobs start: what else the run does as they are taken up.
    void cutWith(const SegmentBudget::Run& run) { m_segmentRun = run; }
    bool holdsSlot() const;
    // Whether a job of the input at `inputIndex` (Job::inputIndex) is written by it.
    bool writesInput(int inputIndex) const { return m_inputs.contains(inputIndex); }
    // Asks the shared ffmpeg to finish and starts nothing more; the jobs are stopped by the
    // runner, as any.
    void stop();
    // Kills the shared ffmpeg at once and waits for it.
    void abort();

signals:
    void ffmpegStarted();
    // No longer holds its conversion slot.
    void slotFreed();
    void ffmpegCouldNotStart(const QString& reason);
    // Every job is settled.
    void finished();

private:
    void onStagedOrSettled();
    bool startSegmented();
    void startWhole(const QList<JobPipeline*>& segmented);
    void onSegmentedDone(bool notCut);
    void startShared();
    QStringList sourceHashesOutput();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onFailedToStart(const QString& reason);
    void endShared(const JobPipeline::SharedEnd& end);
    void onWantsRunApart(int index);
    void runNextApart();
    void onConverted(int index);
    void onSettled(int index);
    void afterChange(bool heldSlot);

    const RunSettings& m_settings;
    QSet<int> m_inputs; // its jobs' Job::inputIndex
    QList<QPointer<JobPipeline>> m_jobs;
    QSet<int> m_waiting; // not yet staged nor settled
    QSet<int> m_unsettled;
    QList<QPointer<JobPipeline>> m_sharing; // the staged jobs the shared ffmpeg writes
    QSet<int> m_awaitingVerdicts;           // after a failed shared run: checked, undecided
    QList<int> m_apartQueue;
    int m_runningApart = -1;
    bool m_decided = false;
    bool m_stopRequested = false;
    std::unique_ptr<FfmpegProcess> m_ffmpeg;
    std::optional<SegmentBudget::Run> m_segmentRun; // none: never cut
    std::unique_ptr<SegmentedGroup> m_segmented;
    // The source's per-frame hashes, read by the jobs' checks until every job is settled.
    std::optional<QTemporaryFile> m_sourceHashes;
};

} // namespace Reelprep
