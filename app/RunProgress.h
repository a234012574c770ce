#pragma once

#include "Job.h"
#include "LiveProgress.h"
#include "engine/JobRunner.h"

#include <QList>
#include <QString>
#include <QTimer>

class QProgressBar;
class QWidget;

namespace Reelprep {

// Shows how far a run is in the progress bar and the window title. The bar has StepsPerJob
// steps per job and moves by the run's work done (LiveProgress::runSteps: each job weighed by
// its input's size and its format's cost), full only once the last job has ended; it keeps the
// position an earlier run left, lowered to the new maximum. During a run the bar's text reads
// the run's percent and its time left ("37% - about 1:05 left", the time only when known) and
// the title gains the same percent; once the run is over both are as they were. Window's
// thread only.
class RunProgress {
public:
    static constexpr int StepsPerJob = 100; // one per percent

    RunProgress(QWidget* window, QProgressBar* bar);

    void start(const QList<Job>& jobs, const RunSettings& settings);
    void jobStarted(int index);
    void jobProgress(int index, double fraction);
    void jobFinished(const JobResult& result);
    // The plain bar and the window's own title again.
    void finish();
    // Hides the bar and puts it back to 0.
    void clear();
    // How far the run is, from 0 to 1, on the same steps as the bar but without the position
    // an earlier run left it in: the launcher's progress.
    double runFraction() const;

private:
    int runSteps() const;
    void showPosition();
    void showTexts();

    QWidget* m_window;
    QProgressBar* m_bar;
    QString m_idleTitle;
    LiveProgress m_live;
    QTimer m_clockTick; // the time left follows the clock between reports
    int m_startPosition = 0;
};

} // namespace Reelprep
