#pragma once

#include "Job.h"
#include "JobResult.h"
#include "RunSettings.h"
#include "SegmentBudget.h"
#include "SegmentShareRun.h"
#include "SegmentedConversion.h"
#include "checks/JobChecks.h"
#include "ffmpeg/FfmpegProcess.h"
#include "log/JobLog.h"
#include "staging/OutputStaging.h"

#include <QObject>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <optional>

namespace Reelprep {

// One job of a run, from the moment the runner takes it up until it is settled. A job with a
// setup error or an output that stays as it is settles at once; otherwise its input is probed,
// ffmpeg converts into a partial file while its standard error is drained, and the written file
// is checked and given its final name, flushed to the disk on a thread of its own (the disk has
// been writing it out since ffmpeg began). Lives on the runner's thread and never blocks, but in
// abort(). Reports through signals: logText (its block of the log, in order), progress,
// ffmpegStarted, converted once ffmpeg has exited (the conversion's slot is free while the file
// is checked and flushed), ffmpegCouldNotStart when ffmpeg cannot be started, and settled once,
// last: a job done is on the disk. An output whose partial file another run's conversion holds
// is not converted again here: the job is skipped.
//
// A job that shares its input's decoding (SharedDecode) stops once its partial file is
// reserved and says so (staged); the shared ffmpeg then writes it, and the job is told how that
// ended (onSharedFinished). If the shared ffmpeg failed and this output is not shown whole, the
// job asks to be converted again on its own (wantsRunApart) and waits for runApart().
class JobPipeline : public QObject {
    Q_OBJECT

public:
    // `settings` and `checks` must outlive the job.
    JobPipeline(int index, Job job, const RunSettings& settings, JobChecks& checks,
                QObject* parent = nullptr);

    // False for a job that settles without looking at its input (refused or skipped).
    static bool needsInput(const Job& job, const RunSettings& settings);

    // Before start(): the job's output is written by its input's shared ffmpeg.
    void shareDecoding() { m_sharesDecoding = true; }
    // Before start(): what else the run does as this job is taken up, from which an output
    // whose format codes every frame on its own is cut into segments (SegmentBudget,
    // SegmentedConversion) once its input is probed.
    void cutWith(const SegmentBudget::Run& run) { m_segmentRun = run; }
    void start();
    // In place of start(): its input was stopped before the job's turn came.
    void settleStopped();
    // Asks ffmpeg to finish (SIGTERM) and kills it after the grace period, and its partial
    // output is removed; a job still waiting for its input's check settles as stopped at once.
    // A job whose ffmpeg has finished is judged by its result. A shared ffmpeg is stopped by
    // its SharedDecode.
    void stop();
    // Kills ffmpeg at once and waits for it, and gives up a check; for the runner's
    // destruction.
    void abort();
    // Preparing or converting: the job takes one of the conversions at once. A job that shares
    // its decoding never does: its SharedDecode holds the slot.
    bool holdsSlot() const {
        return !m_sharesDecoding && (m_phase == Phase::Preparing || m_phase == Phase::Converting);
    }

    int index() const { return m_index; }
    const Job& job() const { return m_job; }
    // Once probed: its input, as the probe found it.
    const MediaInfo& input() const { return m_input; }
    // Once staged: the job's part of the shared command, its options and its partial file.
    QStringList outputArguments() const;
    // Once staged: the partial file its shared ffmpeg writes, beside which segments go.
    QString writingPath() const { return m_staging->temporaryPath(); }
    // Once staged: the disk space of its segments' parts held as well, where there is room.
    bool reserveSegmentParts() { return m_checks.reserveSegmentParts(m_job, m_input); }
    // The shared ffmpeg has started; this job shows its command and lines when `showsLines`.
    void onSharedStarted(const QString& commandNote, bool showsLines);
    void onSharedLines(const QStringList& lines);
    void onSharedProgress(double fraction);
    // The shared ffmpeg has exited (or could not start: `startFailure`).
    struct SharedEnd {
        int exitCode = 0;
        QProcess::ExitStatus exitStatus = QProcess::NormalExit;
        QString damage;       // FfmpegProcess::damageSummary()
        QString failure;      // why it failed, when it did
        QString startFailure; // ffmpeg could not be started
        bool stopped = false; // it was asked to stop
        bool stalled = false; // it was stopped for making no progress
        QString sourceHashes; // the input's per-frame hashes it wrote, or empty
        // FfmpegProcess::readFailure()
        QString readFailure{};
        // FfmpegProcess::framesWritten(), for the job whose output is ffmpeg's first
        std::optional<qint64> framesWritten{};
        // After a failure, whether the output may be whole and is checked, or else converted
        // again on its own; false where nothing of it can be (segments that never joined).
        bool mayBeWhole = true;
    };
    void onSharedFinished(const SharedEnd& end);
    // After wantsRunApart: converts with an ffmpeg of its own.
    void runApart();

signals:
    void logText(int index, const QString& text);
    void progress(int index, double fraction);
    void ffmpegStarted(int index);
    void converted(int index);
    void ffmpegCouldNotStart(const QString& reason);
    void staged(int index);
    void wantsRunApart(int index);
    void settled(const Reelprep::JobResult& result);

private:
    enum class Phase { Waiting, Preparing, Staged, Converting, Checking, Committing, Settled };

    bool settlesWithoutProbing();
    void onPrepared(const JobChecks::Preparation& preparation);
    void stageOutput();
    bool reserveOutput();
    void startProcess();
    SegmentBudget::Cut segmentsToCut();
    bool convertsOneSegment() const;
    void convertSegment();
    void onSegmentWritten(int exitCode, QProcess::ExitStatus exitStatus);
    void takeSegmentsTurn(SegmentShareRun::Next next);
    QString settleSegments(JobOutcome outcome, const QString& reason);
    template <typename Conversion> void connectConversion(Conversion* conversion);
    template <typename Conversion>
    void settleConversion(const Conversion& conversion, int exitCode,
                          QProcess::ExitStatus exitStatus);
    void startWriteback();
    void logLines(const QStringList& lines);
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onProcessFailedToStart(const QString& reason);
    bool settlesOnUnreadInput(const QString& readFailure);
    void verify(bool wholeFramesRequired);
    void onVerified(const JobChecks::Verdict& verdict);
    void commitOutput(const QStringList& warnings);
    void onCommitted();
    void takeInputsDate(const QString& file);
    void settle(JobOutcome outcome, const QString& reason);
    void log(const QString& text);

    int m_index;
    Job m_job;          // as it runs: an LQ job may have gained a frame rate
    QString m_lostNote; // what its output cannot carry of the input, for the result
    const RunSettings& m_settings;
    JobChecks& m_checks;
    Phase m_phase = Phase::Waiting;
    bool m_stopRequested = false;
    bool m_sharesDecoding = false;
    bool m_showsSharedLines = false; // the shared ffmpeg's lines go into this job's block
    QString m_damage;                // what the ffmpeg that wrote the output said of damage
    QString m_sharedFailure;         // why the shared ffmpeg failed, while its output is checked
    QByteArray m_frameHashes;        // the checked output's per-frame hashes, to keep
    QString m_sourceHashes;          // the input's, as the shared ffmpeg wrote them
    // The frames the ffmpeg that wrote the output said it wrote of its picture.
    std::optional<qint64> m_framesWritten;
    QStringList m_warnings; // the checked output's, while it is committed

    MediaInfo m_input;                              // as probed; not readable where it could not be
    std::optional<SegmentBudget::Run> m_segmentRun; // none: one pass
    std::unique_ptr<FfmpegProcess> m_ffmpeg;
    std::unique_ptr<SegmentedConversion> m_segmented;
    // --segment K/N: this run's segment and its meeting with the others' runs.
    std::optional<SegmentShareRun> m_share;
    bool m_joinsSegments = false; // this run joins every segment's part
    std::optional<OutputStaging> m_staging;
    QTimer m_writebackTimer{this};
    JobLog m_jobLog;
};

} // namespace Reelprep
