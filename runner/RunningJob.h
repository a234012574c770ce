#pragma once

#include "DecodeWarnings.h"
#include "Job.h"
#include "JobChecks.h"
#include "JobLog.h"
#include "JobResult.h"
#include "LastErrorLine.h"
#include "LineSplitter.h"
#include "OutputStaging.h"
#include "ProgressParser.h"
#include "RunSettings.h"

#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <optional>

namespace Reelprep {

// One job of a run, from the moment the runner takes it up until it is settled. A job with a
// setup error or an output that stays as it is settles at once; otherwise its input is probed,
// ffmpeg converts into a partial file while its standard error is drained, and the written file
// is checked and given its final name. Lives on the runner's thread and never blocks, but in
// abort(). Reports through signals: logText (its block of the log, in order), progress,
// ffmpegStarted, converted once ffmpeg has exited (the conversion's slot is free while the file
// is checked), ffmpegMissing when ffmpeg cannot be started, and settled once, last.
class RunningJob : public QObject {
    Q_OBJECT

public:
    // `settings` and `checks` must outlive the job.
    RunningJob(int index, Job job, const RunSettings& settings, JobChecks& checks,
               QObject* parent = nullptr);

    // False for a job that settles without looking at its input (refused or skipped).
    static bool needsInput(const Job& job, const RunSettings& settings);

    void start();
    // Asks ffmpeg to finish (SIGTERM) and kills it after the grace period, and its partial
    // output is removed; a job still waiting for its input's check settles as stopped at once.
    // A job whose ffmpeg has finished is judged by its result.
    void stop();
    // Kills ffmpeg at once and waits for it, and gives up a check; for the runner's
    // destruction.
    void abort();
    // Preparing or converting: the job takes one of the conversions at once.
    bool holdsSlot() const { return m_phase == Phase::Preparing || m_phase == Phase::Converting; }

signals:
    void logText(int index, const QString& text);
    void progress(int index, double fraction);
    void ffmpegStarted(int index);
    void converted(int index);
    void ffmpegMissing(const QString& reason);
    void settled(const Reelprep::JobResult& result);

private:
    enum class Phase { Waiting, Preparing, Converting, Checking, Settled };

    bool settlesWithoutProbing();
    void onPrepared(const JobChecks::Preparation& preparation);
    void startProcess();
    void onReadyReadStandardError();
    void readLines(const QStringList& lines);
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onProcessErrorOccurred(QProcess::ProcessError error);
    void onVerified(const JobChecks::Verdict& verdict);
    void commitOutput(const QStringList& warnings);
    void settle(JobOutcome outcome, const QString& reason);
    void log(const QString& text);
    void releaseProcess();

    int m_index;
    Job m_job;          // as it runs: an LQ job may have gained a frame rate
    QString m_lostNote; // what its output cannot carry of the input, for the result
    const RunSettings& m_settings;
    JobChecks& m_checks;
    Phase m_phase = Phase::Waiting;
    bool m_stopRequested = false;

    std::unique_ptr<QProcess> m_process;
    std::optional<OutputStaging> m_staging;
    JobLog m_jobLog;
    LineSplitter m_splitter;
    ProgressParser m_progress;
    DecodeWarnings m_warnings;
    LastErrorLine m_lastError;
    QStringDecoder m_decoder;
    QTimer m_killTimer{this};
};

} // namespace Reelprep
