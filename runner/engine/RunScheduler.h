#pragma once

#include "Job.h"
#include "JobResult.h"
#include "RunSettings.h"
#include "RunSummary.h"
#include "SegmentBudget.h"
#include "checks/JobChecks.h"
#include "log/LogSequencer.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <map>
#include <optional>

namespace Reelprep {

class JobPipeline;
class SharedDecode;

// The runner's thread side: takes the jobs up in table order, up to the settings' conversions
// at once, and reports what they do through signals, each job's log block whole and in table
// order. A job's output is checked while the next conversion already runs; a job whose output
// is the same as an earlier, unsettled job's waits for it. Lives on the runner's own thread,
// where every member function runs (JobRunner invokes them across threads). Never blocks, but
// in abort().
class RunScheduler : public QObject {
    Q_OBJECT

public:
    explicit RunScheduler(QObject* parent = nullptr);

    void run(const QList<Reelprep::Job>& jobs, const Reelprep::RunSettings& settings);
    // Asks every ffmpeg to finish (SIGTERM), kills it after the grace period, gives up the
    // checks of inputs; no further job starts. A job whose ffmpeg has finished is judged by its
    // result.
    void stop();
    // Stops the jobs of the input at `inputIndex` (Job::inputIndex) as stop() does, and
    // settles those not yet taken up as stopped when their turn comes; the others go on.
    void stopInput(int inputIndex);
    // Kills every ffmpeg at once and waits for it; used when the runner is destroyed.
    void abort();

signals:
    void jobStarted(int index);
    void jobProgress(int index, double fraction);
    void logText(const QString& text);
    void jobFinished(const Reelprep::JobResult& result, const Reelprep::RunSummary& soFar);
    void runFinished(const Reelprep::RunSummary& summary);

private:
    void startJobs();
    bool canTakeUpNext() const;
    int slotsInUse() const;
    int takenUpTogether(int first) const;
    bool outputBusy(const Job& job) const;
    void takeUp(int first, int count);
    JobPipeline* createJob(int index);
    SharedDecode* shareDecoding(const QList<JobPipeline*>& jobs);
    SegmentBudget::Run segmentRun() const;
    void probeAhead();
    void onJobSettled(const JobResult& result);
    void finishRun();
    void appendLog(const QString& text);
    void flushLog();

    QList<Job> m_jobs;
    RunSettings m_settings;
    RunSummary m_summary;
    int m_next = 0; // the next job to take up
    QSet<int> m_stoppedInputs;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_takingUp = false; // startJobs() is on the stack

    std::optional<JobChecks> m_checks;
    std::map<int, JobPipeline*> m_active; // children, taken up and not yet settled
    QList<SharedDecode*> m_sharedDecodes; // children, until their jobs are all settled
    LogSequencer m_sequencer;
    QString m_pendingLog;
    QTimer m_flushTimer{this}; // parented so it moves to the runner thread with the scheduler
};

} // namespace Reelprep
