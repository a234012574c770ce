#pragma once

#include "Job.h"
#include "engine/JobRunner.h"

#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <chrono>
#include <optional>

namespace Reelprep {

// Estimates the time left for a whole run. LiveProgress creates one per run and feeds it
// JobRunner's jobStarted, jobProgress and jobFinished (with the time a job started or
// finished), then asks timeLeft() whenever its front end repaints. Pure bookkeeping: no clock
// of its own, no thread.
//
// Each running job's rest is extrapolated from its own progress; each job still to come is
// expected to take, for its weight (RunWork::weightOf: the size of what it reads and its
// format's cost), as long as the finished conversions of its kind took for theirs (HQ jobs are
// far slower than plain copies, a long clip than a short one). With several conversions at once,
// the work left is shared among them, but the run lasts at least as long as its longest running
// job. The answer is never negative and follows the clock while jobs move; with decode once, the
// jobs of one file are written by one ffmpeg, so they count as one: the longest of them; it is
// empty, rather than a guess, while a job still to come is of a kind never seen converting, or
// while a running job reports no progress (its length is unknown) for longer than a short start-up
// grace.
class TimeLeftEstimate {
public:
    using Clock = std::chrono::steady_clock;

    // `weights`: each job's RunWork::weightOf where the caller has them; empty: weighed here.
    explicit TimeLeftEstimate(const QList<Job>& jobs = {}, int conversionsAtOnce = 1,
                              bool decodeOnce = false, const QList<double>& weights = {});

    void jobStarted(int index, Clock::time_point now);
    void jobProgress(int index, double fraction);
    void jobFinished(const JobResult& result, Clock::time_point now);

    std::optional<std::chrono::seconds> timeLeft(Clock::time_point now) const;

    // "0:42", "12:05", "1:02:03".
    static QString format(std::chrono::seconds time);

private:
    struct KindTimes {
        double totalSeconds = 0.0;
        double totalWeight = 0.0;
    };
    struct Running {
        Clock::time_point start;
        double fraction = 0.0;
    };

    // How long the job at `index` is expected to take, from its kind's finished conversions.
    std::optional<double> expectedSeconds(qsizetype index) const;
    std::optional<double> runningJobLeft(int index, const Running& job,
                                         Clock::time_point now) const;
    std::optional<double> projectedSeconds(qsizetype index, Clock::time_point now) const;
    std::optional<double> laterJobsTime(Clock::time_point now) const;

    QList<JobKind> m_kinds;
    QList<double> m_weights;  // RunWork::weightOf each job
    QList<int> m_firstOfFile; // each job's first job of its file, or itself without decode once
    int m_conversionsAtOnce;
    std::array<KindTimes, 3> m_finished{};
    QMap<int, Running> m_running;
    int m_nextToStart = 0;
    bool m_started = false;
};

} // namespace Reelprep
