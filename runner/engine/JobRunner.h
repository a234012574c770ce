#pragma once

#include "Job.h"
#include "JobResult.h"
#include "RunSettings.h"
#include "RunSummary.h"

#include <QList>
#include <QObject>
#include <QThread>

namespace Reelprep {

class RunScheduler;

// Runs a list of jobs on a thread of its own: they are taken up in table order, as many
// ffmpeg at once as the settings say, and each job's output is checked while the next
// conversion already runs. Created and used on one thread (the window's, or a test's); its
// signals arrive there, in the order the work happened: per job jobStarted, jobProgress as it
// moves and jobFinished; logText batches with each job's block whole and in table order (a
// later job's text waits until the blocks before it are complete); runFinished once at the
// end. With several jobs under way their signals interleave, and a job may finish before an
// earlier one. Nothing here ever waits on the receiver. One run at a time. ffmpeg and ffprobe
// are started from the runner's thread, which lives as long as the runner, and end with this
// process however it ends (see endWithThisProcess).
class JobRunner : public QObject {
    Q_OBJECT

public:
    explicit JobRunner(QObject* parent = nullptr);
    // Kills every running ffmpeg and removes its partial output before returning; no ffmpeg
    // outlives the runner.
    ~JobRunner() override;

    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Starts the run and returns at once; false (and nothing started) while a run is going on.
    bool ExecuteJobsList(const QList<Job>& jobs, const RunSettings& settings = {});
    // Asks every running ffmpeg to finish, kills it after a grace period, starts no further
    // job; running ffprobe checks of inputs give up at once. A job whose ffmpeg had already
    // exited normally is judged by its result (checked, then kept or removed as usual).
    // Returns at once; runFinished reports the stop.
    void stop();
    // Stops the jobs of one input (those whose Job::inputIndex is `inputIndex`) as stop() does
    // a run's: their ffmpeg ended, their partial outputs removed, the ones still to come never
    // started; each reports jobFinished as stopped. The run goes on with the other inputs.
    // Returns at once; nothing happens outside a run.
    void stopInput(int inputIndex);
    bool isRunning() const { return m_running; }

    // A fraction 0..1 as the whole percent that jobProgress moves by, rounded down: for every
    // percent a front end shows.
    static int wholePercent(double fraction);

signals:
    // The job at `index` is taken up (checked, then converted, or settled at once if it is
    // skipped or refused); its jobFinished follows.
    void jobStarted(int index);
    // How far ffmpeg is through the job's input, 0..1, sent each time it reaches another whole
    // percent. None when the input's length is unknown; jobFinished marks the end either way.
    void jobProgress(int index, double fraction);
    // The log's next piece, to append as it is.
    void logText(const QString& text);
    // `soFar`: the run's counts with this job added; the one count of done jobs for every
    // front end.
    void jobFinished(const Reelprep::JobResult& result, const Reelprep::RunSummary& soFar);
    void runFinished(const Reelprep::RunSummary& summary);

private:
    void onSchedulerRunFinished(const RunSummary& summary);

    QThread m_thread;
    RunScheduler* m_scheduler; // lives on m_thread, deleted when it ends
    bool m_running = false;
};

} // namespace Reelprep
