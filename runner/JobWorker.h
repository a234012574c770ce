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
#include "RunSummary.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

namespace Reelprep {

// The runner's thread side: starts ffmpeg for each job in turn, drains its standard error as
// it arrives and reports through signals. Lives on the runner's own thread; every member
// function but setStopRequested runs there (JobRunner invokes them across threads). Blocks
// only while ffprobe checks an input or an output (bounded, and cut short by a stop request)
// and in abort().
class JobWorker : public QObject {
    Q_OBJECT

public:
    explicit JobWorker(QObject* parent = nullptr);

    void run(const QList<Reelprep::Job>& jobs, const Reelprep::RunSettings& settings);
    // Asks ffmpeg to finish (SIGTERM), kills it after the grace period; no further job starts.
    void stop();
    // Kills ffmpeg at once and waits for it; used when the runner is destroyed.
    void abort();
    // Thread-safe: seen at once by a running ffprobe check of an input, which gives up; stop()
    // and abort() do the rest. A job whose ffmpeg has exited normally is still judged by its
    // result. Cleared by the runner before each run.
    void setStopRequested(bool requested) { m_stopRequested = requested; }
    // Thread-safe: as a stop, and the check of a finished output gives up too (the runner is
    // going away). Never cleared.
    void requestAbort() {
        m_abortRequested = true;
        m_stopRequested = true;
    }

signals:
    void jobStarted(int index);
    void jobProgress(int index, double fraction);
    void logText(const QString& text);
    void jobFinished(const Reelprep::JobResult& result);
    void runFinished(const Reelprep::RunSummary& summary);

private:
    void startNextJob();
    bool startJob(const Job& job);
    bool settlesWithoutProbing(const Job& job);
    bool startProcess(const Job& job);
    void commitOutput(const QStringList& warnings);
    void onReadyReadStandardError();
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void settleExitedJob();
    void onProcessErrorOccurred(QProcess::ProcessError error);
    void readLines(const QStringList& lines);
    void finishJob(JobOutcome outcome, const QString& reason);
    void finishRun();
    void appendLog(const QString& text);
    void flushLog();
    void releaseProcess();

    QList<Job> m_jobs;
    RunSettings m_settings;
    RunSummary m_summary;
    qsizetype m_current = -1;
    Job m_job; // the current job as it runs (an LQ job may have gained a frame rate)
    bool m_running = false;
    std::atomic_bool m_stopRequested = false;
    std::atomic_bool m_abortRequested = false;
    bool m_judgingOutput = false; // runner thread only

    std::optional<JobChecks> m_checks;
    std::unique_ptr<QProcess> m_process;
    std::optional<OutputStaging> m_staging;
    JobLog m_jobLog;
    LineSplitter m_splitter;
    ProgressParser m_progress;
    DecodeWarnings m_warnings;
    LastErrorLine m_lastError;
    QStringDecoder m_decoder;
    QString m_pendingLog;
    QTimer m_flushTimer{this}; // parented so they move to the runner thread with the worker
    QTimer m_killTimer{this};
};

} // namespace Reelprep
