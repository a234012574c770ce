#pragma once

#include "Job.h"
#include "JobLog.h"
#include "JobResult.h"
#include "LineSplitter.h"
#include "OutputStaging.h"
#include "RunSettings.h"
#include "RunSummary.h"

#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <optional>

namespace Reelprep {

// The runner's thread side: starts ffmpeg for each job in turn, drains its standard error as
// it arrives and reports through signals. Lives on the runner's own thread; every member
// function runs there (JobRunner invokes them across threads). Never blocks but in abort().
class JobWorker : public QObject {
    Q_OBJECT

public:
    explicit JobWorker(QObject* parent = nullptr);

    void run(const QList<Reelprep::Job>& jobs, const Reelprep::RunSettings& settings);
    // Asks ffmpeg to finish (SIGTERM), kills it after the grace period; no further job starts.
    void stop();
    // Kills ffmpeg at once and waits for it; used when the runner is destroyed.
    void abort();

signals:
    void logText(const QString& text);
    void jobFinished(const Reelprep::JobResult& result);
    void runFinished(const Reelprep::RunSummary& summary);

private:
    void startNextJob();
    bool startsWithoutProcess(const Job& job);
    void startProcess(const Job& job);
    void onReadyReadStandardError();
    void onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onProcessErrorOccurred(QProcess::ProcessError error);
    void logLines(const QStringList& lines);
    void finishJob(JobOutcome outcome, const QString& reason);
    void finishRun();
    void appendLog(const QString& text);
    void flushLog();
    void releaseProcess();

    QList<Job> m_jobs;
    RunSettings m_settings;
    RunSummary m_summary;
    qsizetype m_current = -1;
    bool m_running = false;
    bool m_stopRequested = false;

    std::unique_ptr<QProcess> m_process;
    std::optional<OutputStaging> m_staging;
    JobLog m_jobLog;
    LineSplitter m_splitter;
    QStringDecoder m_decoder;
    QString m_pendingLog;
    QTimer m_flushTimer{this}; // parented so they move to the runner thread with the worker
    QTimer m_killTimer{this};
};

} // namespace Reelprep
