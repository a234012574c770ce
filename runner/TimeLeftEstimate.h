#pragma once

#include "Job.h"
#include "JobResult.h"

#include <QList>
#include <QString>
#include <array>
#include <chrono>
#include <optional>

namespace Reelprep {

// Estimates the time left for a whole run. The window creates one per run and feeds it
// JobRunner's jobStarted, jobProgress and jobFinished with the time each arrived, then asks
// timeLeft() whenever it repaints. Pure bookkeeping: no clock of its own, no thread.
//
// The current job's rest is extrapolated from its own progress; each job still to come is
// expected to take as long as the finished conversions of its kind took on average (HQ jobs
// are far slower than plain copies). The answer is never negative and follows the clock while
// a job moves; it is empty, rather than a guess, while a job still to come is of a kind never
// seen converting, or while the current job reports no progress (its length is unknown) for
// longer than a short start-up grace.
class TimeLeftEstimate {
public:
    using Clock = std::chrono::steady_clock;

    explicit TimeLeftEstimate(const QList<Job>& jobs = {});

    void jobStarted(int index, Clock::time_point now);
    void jobProgress(int index, double fraction, Clock::time_point now);
    void jobFinished(const JobResult& result, Clock::time_point now);

    std::optional<std::chrono::seconds> timeLeft(Clock::time_point now) const;

    // "0:42", "12:05", "1:02:03".
    static QString format(std::chrono::seconds time);

private:
    struct KindTimes {
        double totalSeconds = 0.0;
        int count = 0;
    };

    std::optional<double> averageSeconds(JobKind kind) const;
    std::optional<double> currentJobLeft(double elapsed) const;
    std::optional<double> laterJobsTime(double elapsed) const;

    QList<JobKind> m_kinds;
    std::array<KindTimes, 3> m_finished{};
    int m_current = -1; // no job has started yet
    Clock::time_point m_currentStart;
    double m_currentFraction = 0.0;
};

} // namespace Reelprep
