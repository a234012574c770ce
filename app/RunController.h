#pragma once

#include "DesktopNotices.h"
#include "FileStatusView.h"
#include "Job.h"
#include "RunProgress.h"
#include "engine/JobRunner.h"
#include "engine/RunSettings.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QSet>
#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;

namespace Reelprep {

class LogView;
class UserDialogs;

// Carries out the window's runs: starts the runner and shows what it reports, in order, in the
// done-jobs label, the progress bar (with the window title), the log and the file list's rows;
// shows the end message. The launcher icon shows the run's progress, and a run that ends while
// the window is not the active one is announced through `notices` too. A run lasts from
// start() until its end message is dismissed; meanwhile Run reads "Stop" and Clear is
// disabled. Window's thread only; `dialogs` must outlive it.
class RunController : public QObject {
    Q_OBJECT

public:
    struct Controls {
        QLabel* doneJobs;
        QProgressBar* progress;
        LogView* log;
        QPushButton* run;
        QPushButton* clear;
        QListWidget* files;
    };

    RunController(QWidget* window, const Controls& controls, UserDialogs& dialogs,
                  std::unique_ptr<DesktopNotices> notices);

    bool inProgress() const { return m_inProgress; }
    // True while an ffmpeg may still be running; the end message may not be shown yet.
    bool isRunning() const { return m_runner.isRunning(); }
    bool closesWindowWhenStopped() const { return m_closeWhenStopped; }

    // `jobRows`: the file list's row of each job.
    void start(const QList<Job>& jobs, const QList<QPersistentModelIndex>& jobRows,
               const RunSettings& settings);
    // Ends the running ffmpeg (its partial output is removed) and starts no further job.
    void stop();
    // Whether the run under way has a job of `row` that has not finished.
    bool runsRow(const QPersistentModelIndex& row) const;
    // Stops the jobs of `row` as stop() stops a run's (JobRunner::stopInput); the run goes on
    // with the other rows.
    void stopRow(const QPersistentModelIndex& row);
    // Stops, then closes the window once the runner reports the end, with no end message.
    void stopAndCloseWindow();
    // Hides the label and the bar, puts the bar back to 0 and empties the log.
    void clear();

private:
    void showDoneJobs() const;
    void setInProgress(bool inProgress);
    void onJobStarted(int index);
    void onJobProgress(int index, double fraction);
    void onJobFinished(const JobResult& result, const RunSummary& soFar);
    void onRunFinished(const RunSummary& summary);
    void showLauncherProgress();

    QWidget* m_window;
    Controls m_controls;
    UserDialogs& m_dialogs;
    std::unique_ptr<DesktopNotices> m_notices;
    RunProgress m_progress;
    FileStatusView m_fileStatuses;
    JobRunner m_runner;
    // The run's jobs: each one's row and input (Job::inputIndex), and those not finished.
    QList<QPersistentModelIndex> m_jobRows;
    QList<int> m_jobInputs;
    QSet<int> m_unfinishedJobs;
    int NbJobs = 0;
    int DoneJobs = 0;
    bool m_inProgress = false;
    bool m_stopping = false;
    bool m_closeWhenStopped = false;
};

} // namespace Reelprep
