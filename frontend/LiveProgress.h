#pragma once

#include "Job.h"
#include "RunWork.h"
#include "TimeLeftEstimate.h"
#include "engine/JobRunner.h"
#include "engine/RunSettings.h"

#include <QList>
#include <QMap>
#include <QString>

namespace Reelprep {

// What a front end shows of a run while it goes on: the jobs running now, each one's whole
// percent, how much of the whole run is done (RunWork) and the time left for the run. Fed
// JobRunner's jobStarted, jobProgress and jobFinished as they arrive; reads the clock itself.
// One thread.
class LiveProgress {
public:
    // -1 while a running job's length is unknown.
    static constexpr int UnknownPercent = -1;

    void start(const QList<Job>& jobs, const RunSettings& settings);
    void jobStarted(int index);
    // False for a job that is not running (nothing changed).
    bool jobProgress(int index, double fraction);
    void jobFinished(const JobResult& result);
    // Forgets the running jobs; the run is over.
    void finish() { m_percents.clear(); }

    // Each running job's percent, by index: the earliest first.
    const QMap<int, int>& runningPercents() const { return m_percents; }
    // The earliest job still running, as its block is the one the log shows as it comes; the
    // map must not be empty.
    int shownIndex() const { return m_percents.firstKey(); }
    // The whole run's work done, in whole steps of `steps` (RunWork::doneSteps), and as a
    // percent: what every front end shows as the run's.
    int runSteps(int steps) const { return m_work.doneSteps(steps); }
    int runPercent() const { return m_work.percent(); }
    // "about 1:05 left", or empty while the time left is not known.
    QString timeLeftText() const;

private:
    TimeLeftEstimate m_estimate;
    RunWork m_work;
    QMap<int, int> m_percents;
};

} // namespace Reelprep
