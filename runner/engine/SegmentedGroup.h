#pragma once

#include "FrameRate.h"
#include "JobPipeline.h"
#include "MediaInfo.h"
#include "RunSettings.h"
#include "SegmentBudget.h"
#include "SegmentCommand.h"
#include "SegmentPlan.h"
#include "ffmpeg/FfmpegProcess.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace Reelprep {

// Staged jobs of one input whose formats code every frame on its own, written in segments
// that decode the input once for all of them: each segment's ffmpeg writes one part per job,
// each part's frames are counted (ffprobe counts its packets, one a frame) against the plan,
// then each job's parts are joined into its partial file by an ffmpeg of its own, as
// SegmentedConversion joins one job's (the picture copied; the sound, the tags and the timecode
// from the input with the job's own options). Each job hears how its conversion ended through
// JobPipeline::onSharedFinished and checks, commits and settles as its own. A failed segment, a
// part of the wrong length, a stop or a stall ends every ffmpeg: no part is left, and every job
// fails or is stopped. Where the input's keyframes are not found or the plan keeps the clip
// whole, it writes nothing and says so (notCut). Lives on the runner's thread; never blocks but
// in abort(). `settings` must outlive it.
class SegmentedGroup : public QObject {
    Q_OBJECT

public:
    // `jobs`: staged, as cuttable() picks them; `cut`: as decide() gives it.
    SegmentedGroup(const QList<JobPipeline*>& jobs, const SegmentBudget::Cut& cut,
                   const RunSettings& settings, QObject* parent = nullptr);
    ~SegmentedGroup() override;

    SegmentedGroup(const SegmentedGroup&) = delete;
    SegmentedGroup& operator=(const SegmentedGroup&) = delete;

    // Of one input's staged `jobs`, those one group writes: formats that code every frame on
    // its own, written at the rate of the first of them, from an input read as one file.
    static QList<JobPipeline*> cuttable(const QList<JobPipeline*>& jobs,
                                        const RunSettings& settings);
    // How `jobs` (cuttable()) are cut: each segment's ffmpeg holds the memory and keeps the
    // cores busy of all their encoders together. `run`: what else runs as they start.
    static SegmentBudget::Cut decide(const QList<JobPipeline*>& jobs, int requested,
                                     const SegmentBudget::Run& run);

    void start();
    // Asks every ffmpeg to finish; every job is then told it was stopped.
    void stop();
    // Kills every ffmpeg at once and waits for it; the jobs are told from within.
    void abort();

signals:
    void ffmpegStarted();
    void ffmpegCouldNotStart(const QString& reason);
    // Nothing was written: the jobs are staged still, for one pass.
    void notCut();
    // The clip is cut: its segments start now.
    void cutPlanned();
    // Every job has been told how its conversion ended.
    void finished();

private:
    struct Running {
        int segment = 0;
        std::unique_ptr<FfmpegProcess> process;
    };
    using ProbeAnswer = void (SegmentedGroup::*)(const QByteArray& answer);

    void runProbe(const QStringList& arguments, ProbeAnswer answer);
    void onKeyframes(const QByteArray& listing);
    QString startNote(int job) const;
    QString partPath(int job, int segment) const;
    QStringList partsOf(int job) const;
    bool endsOpen(int segment) const;
    void startNextSegments();
    void startSegment(int segment);
    void onSegmentFinished(FfmpegProcess* process, int exitCode, QProcess::ExitStatus status);
    void countNextPart();
    void onPartCounted(const QByteArray& answer);
    void startJoins();
    void onJoinFinished(int job, int exitCode, QProcess::ExitStatus status);
    int takeRunning(FfmpegProcess* process);
    void noteEnded(const FfmpegProcess& process);
    void fail(const QString& reason, int exitCode, QProcess::ExitStatus status);
    std::vector<FfmpegProcess*> runningJoins() const;
    void endAll(bool wait);
    void endOnceIdle();
    void tell(int job, const JobPipeline::SharedEnd& end);
    void removeParts(int job) const;

    const RunSettings& m_settings;
    QList<QPointer<JobPipeline>> m_jobs;
    QStringList m_writing; // each job's partial file
    MediaInfo m_input;
    SegmentBudget::Cut m_cut;
    FrameRate m_rate;
    qint64 m_firstSlot = 0; // where the picture starts on the timeline
    SegmentPlan m_plan;
    QList<SegmentCommand> m_commands; // each job's, once the picture's start is known
    std::unique_ptr<QProcess> m_probe;
    std::vector<Running> m_running;
    int m_nextSegment = 0;
    QList<std::pair<int, int>> m_toCount; // segment and job of each part not yet counted
    QList<QList<qint64>> m_partFrames;    // each job's parts'
    int m_counted = 0;
    std::vector<std::unique_ptr<FfmpegProcess>> m_joins; // each job's, while it joins
    int m_joinsLeft = 0;
    bool m_joining = false;
    bool m_ending = false; // stopping or failing: nothing further starts
    bool m_stopped = false;
    bool m_stalled = false;
    bool m_told = false;
    QString m_failure;
    QString m_startFailure;
    QString m_damage;
    QString m_readFailure;
    int m_failedExitCode = 1;
    QProcess::ExitStatus m_failedStatus = QProcess::NormalExit;
};

} // namespace Reelprep
