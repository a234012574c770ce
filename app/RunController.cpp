#include "RunController.h"

#include "LogView.h"
#include "UserDialogs.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace Reelprep {

RunController::RunController(QWidget* window, const Controls& controls, UserDialogs& dialogs,
                             std::unique_ptr<DesktopNotices> notices)
    : QObject(window), m_window(window), m_controls(controls), m_dialogs(dialogs),
      m_notices(std::move(notices)), m_progress(window, controls.progress),
      m_fileStatuses(controls.files) {
    connect(&m_runner, &JobRunner::jobStarted, this, &RunController::onJobStarted);
    connect(&m_runner, &JobRunner::jobProgress, this, &RunController::onJobProgress);
    connect(&m_runner, &JobRunner::logText, m_controls.log, &LogView::appendText);
    connect(&m_runner, &JobRunner::jobFinished, this, &RunController::onJobFinished);
    connect(&m_runner, &JobRunner::runFinished, this, &RunController::onRunFinished);
}

void RunController::start(const QList<Job>& jobs, const QList<QPersistentModelIndex>& jobRows,
                          const RunSettings& settings) {
    NbJobs = int(jobs.size());
    DoneJobs = 0;
    m_jobRows = jobRows;
    m_jobInputs.clear();
    m_unfinishedJobs.clear();
    for (qsizetype index = 0; index < jobs.size(); ++index) {
        m_jobInputs << jobs.at(index).inputIndex;
        m_unfinishedJobs << int(index);
    }
    showDoneJobs();
    m_progress.start(jobs, settings);
    showLauncherProgress();
    m_fileStatuses.start(jobs, jobRows);
    m_runner.ExecuteJobsList(jobs, settings);
    setInProgress(true);
}

void RunController::stop() {
    if (m_stopping || !m_runner.isRunning()) {
        return;
    }
    m_stopping = true;
    m_controls.run->setEnabled(false);
    m_runner.stop();
}

bool RunController::runsRow(const QPersistentModelIndex& row) const {
    return m_runner.isRunning() && row.isValid() &&
           std::any_of(m_unfinishedJobs.cbegin(), m_unfinishedJobs.cend(),
                       [this, &row](int index) { return m_jobRows.at(index) == row; });
}

void RunController::stopRow(const QPersistentModelIndex& row) {
    if (m_stopping || !runsRow(row)) {
        return;
    }
    m_runner.stopInput(m_jobInputs.at(m_jobRows.indexOf(row)));
}

void RunController::stopAndCloseWindow() {
    m_closeWhenStopped = true;
    stop();
}

void RunController::clear() {
    DoneJobs = 0;
    NbJobs = 0;
    m_controls.doneJobs->hide();
    m_progress.clear();
    m_controls.log->clearLog();
}

void RunController::showDoneJobs() const {
    m_controls.doneJobs->setText(QStringLiteral("Done Jobs %1 of %2").arg(DoneJobs).arg(NbJobs));
    m_controls.doneJobs->show();
}

void RunController::setInProgress(bool inProgress) {
    m_inProgress = inProgress;
    m_stopping = false;
    m_controls.run->setText(inProgress ? QStringLiteral("Stop") : QStringLiteral("Run"));
    m_controls.run->setEnabled(true);
    m_controls.clear->setEnabled(!inProgress);
}

void RunController::onJobStarted(int index) {
    m_progress.jobStarted(index);
    m_fileStatuses.jobStarted(index);
}

void RunController::onJobProgress(int index, double fraction) {
    m_progress.jobProgress(index, fraction);
    showLauncherProgress();
    m_fileStatuses.jobProgress(index, fraction);
}

void RunController::onJobFinished(const JobResult& result, const RunSummary& soFar) {
    m_unfinishedJobs.remove(result.index);
    DoneJobs = soFar.doneJobs();
    showDoneJobs();
    m_progress.jobFinished(result);
    showLauncherProgress();
    m_fileStatuses.jobFinished(result);
}

void RunController::showLauncherProgress() {
    m_notices->showProgress(m_progress.runFraction());
}

void RunController::onRunFinished(const RunSummary& summary) {
    m_progress.finish();
    m_notices->hideProgress();
    m_fileStatuses.runFinished();
    if (m_closeWhenStopped) {
        setInProgress(false);
        m_window->close();
        return;
    }
    // The user is elsewhere: the message box alone would go unseen.
    if (!m_window->isActiveWindow()) {
        m_notices->notifyRunEnded(summary.endMessage(), summary.allSucceeded());
    }
    const QMessageBox::Icon icon =
        summary.allSucceeded() ? QMessageBox::Information : QMessageBox::Warning;
    // The end message comes after the run's last words in the log.
    m_controls.log->afterPendingText([this, text = summary.endMessage(), icon] {
        m_dialogs.showMessage(m_window, text, icon, [controller = QPointer<RunController>(this)] {
            if (controller) {
                controller->setInProgress(false);
            }
        });
    });
}

} // namespace Reelprep
