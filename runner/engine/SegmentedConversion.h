#pragma once

#include "Job.h"
#include "MediaInfo.h"
#include "RunSettings.h"
#include "SegmentPlan.h"
#include "ffmpeg/FfmpegProcess.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace Reelprep {

class PipedParts;

// One job's conversion in segments (SegmentPlan, SegmentCommand): its input's keyframes
// probed, several ffmpeg each writing one segment's frames into a part file, every part's
// frame count checked, then one ffmpeg joining the parts' pictures without re-encoding and
// writing the sound and the rest from the whole input into the output. Where the clip cannot be
// cut (no keyframes found, too short), the job's own command writes it in one pass. Reports as
// FfmpegProcess does (lines, progress, finished or failedToStart), so a JobPipeline takes it in
// place of one. Where memory holds them, the parts are written in memory and the join starts
// with the segments, each checked part piped to it in order (PipedParts); else they go beside
// the output and are joined once all are written. Part files never outlive it: a failed segment, a
// stop, a stall or the object's end kills every ffmpeg and removes them. Lives on the runner's
// thread and never blocks, but in killAndWait().
//
// A segment runs on its own as well (runSegment): a job line of a farm writes one checked part.
class SegmentedConversion : public QObject {
    Q_OBJECT

public:
    // `job`: fitted to `input`; `parts`: how many segments at most; `atOnce`: how many of
    // their ffmpeg run together. `settings` must outlive the conversion.
    // `threadsEach`: the threads each segment's ffmpeg is given; 0: its own choice.
    SegmentedConversion(const RunSettings& settings, Job job, MediaInfo input, int parts,
                        int atOnce, int threadsEach = 0, QObject* parent = nullptr);
    ~SegmentedConversion() override;

    // The join copies; the segments encode: the share of a job's progress that is theirs.
    static constexpr double SegmentsShare = 0.9;
    // What a stopped or killed conversion reports, as ffmpeg's own exit after a signal.
    static constexpr int StoppedExitCode = 255;

    SegmentedConversion(const SegmentedConversion&) = delete;
    SegmentedConversion& operator=(const SegmentedConversion&) = delete;

    // Writes the job's output into `outputPath` (its partial file); the parts go in memory
    // where it holds them, else beside it.
    void start(const QString& outputPath);
    // Only segment `number` (from 1) of the plan: its checked part beside `outputPath`, kept.
    void runSegment(int number, const QString& outputPath);
    // Only the join: `parts`, every segment's checked part in order (written by runSegment()
    // in runs of their own, on any machine) with the frames each holds, into `outputPath`;
    // the parts are left where they are, whatever the end.
    void joinParts(const QStringList& parts, const QList<qint64>& partFrames,
                   const QString& outputPath);
    void terminate();
    void killAndWait();

    // The plan, once the keyframes are known.
    const SegmentPlan& plan() const { return m_plan; }
    // Where each segment's part goes (in memory, once the plan has chosen it).
    QStringList partPaths() const;

    QString damageSummary() const;
    QString readFailure() const;
    std::optional<qint64> framesWritten() const;
    bool stalled() const { return m_stalled; }
    QString failureReason(int exitCode, QProcess::ExitStatus exitStatus) const;

signals:
    void lines(const QStringList& lines);
    void progress(double fraction);
    void finished(int exitCode, QProcess::ExitStatus exitStatus);
    void failedToStart(const QString& reason);

private:
    struct Running {
        int segment = -1; // index in the plan; -1 for the join or the single pass
        std::unique_ptr<FfmpegProcess> process;
    };

    void probeKeyframes();
    void onKeyframes();
    void startPipedJoin();
    void startNextSegments();
    bool endsOpen(int segment) const;
    void startSegment(int segment);
    void onSegmentFinished(FfmpegProcess* process, int exitCode, QProcess::ExitStatus status);
    void onSegmentFrames(int segment, qint64 frames);
    void showSegmentsProgress();
    void showProgress(double fraction);
    QString segmentName(int segment) const;
    void startWhole(const QStringList& arguments);
    void keepWhatItSaw(const FfmpegProcess& process);
    void onWholeFinished(int exitCode, QProcess::ExitStatus status);
    void fail(const QString& reason, int exitCode, QProcess::ExitStatus status);
    void beginStopping();
    void endAll(bool wait);
    void removeParts();
    void report(int exitCode, QProcess::ExitStatus status);
    FfmpegProcess* launch(int segment, const QStringList& arguments, double startInInput = 0.0);
    double startInInput(const Segment& segment) const;

    const RunSettings& m_settings;
    Job m_job;
    MediaInfo m_input;
    int m_parts;
    int m_atOnce;
    int m_threadsEach;
    FfmpegSettings m_joinSettings; // a join fed in order: no stall watchdog until it has all
    QString m_outputPath;
    int m_onlySegment = -1;       // runSegment(): the one to run
    QStringList m_joinedParts;    // joinParts(): the parts to join
    QList<qint64> m_joinedFrames; // and the frames each holds
    SegmentPlan m_plan;
    qint64 m_firstSlot = 0;
    std::unique_ptr<QProcess> m_probe;
    std::unique_ptr<PipedParts> m_pipedParts; // parts in memory, fed to the join; or null

    std::vector<Running> m_running;
    int m_nextSegment = 0;
    int m_segmentsDone = 0;
    QList<qint64> m_partFrames; // each segment's, as its ffmpeg wrote them
    QList<qint64> m_framesMade; // each segment's so far, as far as the plan has them
    int m_percentShown = -1;    // progress only ever goes forward
    bool m_joining = false;
    bool m_ending = false; // stopping, failing or killed: no further ffmpeg starts
    bool m_reported = false;
    bool m_stalled = false;
    QString m_failure;
    QString m_damage;
    QString m_readFailure;
    std::optional<qint64> m_framesWritten;
    std::optional<std::pair<int, QProcess::ExitStatus>> m_pendingEnd;
};

} // namespace Reelprep
