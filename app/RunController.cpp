#include "RunController.h"

#include "LogView.h"
#include "UserDialogs.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

namespace Reelprep {

RunController::RunController(QWidget* window, const Controls& controls, UserDialogs& dialogs)
    : QObject(window), m_window(window), m_controls(controls), m_dialogs(dialogs) {
    connect(&m_runner, &JobRunner::logText, m_controls.log, &LogView::appendText);
    connect(&m_runner, &JobRunner::jobFinished, this, &RunController::onJobFinished);
    connect(&m_runner, &JobRunner::runFinished, this, &RunController::onRunFinished);
}

void RunController::start(const QList<Job>& jobs, const RunSettings& settings) {
    NbJobs = int(jobs.size());
    DoneJobs = 0;
    showDoneJobs();
    prepareProgress();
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

void RunController::stopAndCloseWindow() {
    m_closeWhenStopped = true;
    stop();
}

void RunController::clear() {
    DoneJobs = 0;
    NbJobs = 0;
    m_controls.doneJobs->hide();
    m_controls.progress->hide();
    m_controls.progress->setValue(0);
    m_controls.log->clearLog();
}

// The bar keeps the position an earlier run left, lowered to the new maximum. A run without
// jobs gets a range of one, since an empty range would show a busy bar.
void RunController::prepareProgress() {
    QProgressBar* bar = m_controls.progress;
    const int maximum = std::max(NbJobs, 1);
    const int position = NbJobs == 0 ? 0 : std::min(bar->value(), maximum);
    bar->setRange(0, maximum);
    bar->setValue(position);
    bar->show();
}

void RunController::showDoneJobs() {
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

void RunController::onJobFinished(const JobResult& result) {
    if (result.outcome == JobOutcome::Stopped) {
        return; // an interrupted job is not a done one
    }
    ++DoneJobs;
    showDoneJobs();
    QProgressBar* bar = m_controls.progress;
    bar->setValue(std::min(bar->value() + 1, bar->maximum()));
}

void RunController::onRunFinished(const RunSummary& summary) {
    if (m_closeWhenStopped) {
        setInProgress(false);
        m_window->close();
        return;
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
