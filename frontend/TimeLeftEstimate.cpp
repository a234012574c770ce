#include "TimeLeftEstimate.h"

#include "JobTable.h"
#include "RunWork.h"

#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

// Before its first progress report a job is assumed to take its kind's average, but only this
// long: a job that never reports has an unknown length.
constexpr double StartGraceSeconds = 3.0;

std::size_t slot(JobKind kind) {
    return std::size_t(kind);
}

double secondsBetween(TimeLeftEstimate::Clock::time_point from,
                      TimeLeftEstimate::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

bool converted(JobOutcome outcome) {
    return outcome == JobOutcome::Succeeded || outcome == JobOutcome::SucceededWithWarnings;
}

} // namespace

TimeLeftEstimate::TimeLeftEstimate(const QList<Job>& jobs, int conversionsAtOnce, bool decodeOnce,
                                   const QList<double>& weights)
    : m_conversionsAtOnce(std::max(1, conversionsAtOnce)) {
    for (qsizetype first = 0; first < jobs.size();) {
        const qsizetype count = decodeOnce ? sameInputJobs(jobs, first) : 1;
        for (qsizetype index = first; index < first + count; ++index) {
            m_kinds << jobs.at(index).kind;
            m_weights << (weights.size() == jobs.size() ? weights.at(index)
                                                        : RunWork::weightOf(jobs.at(index)));
            m_firstOfFile << int(first);
        }
        first += count;
    }
}

void TimeLeftEstimate::jobStarted(int index, Clock::time_point now) {
    if (index < 0 || index >= m_kinds.size()) {
        return;
    }
    m_started = true;
    m_running.insert(index, Running{now, 0.0});
    m_nextToStart = std::max(m_nextToStart, index + 1);
}

void TimeLeftEstimate::jobProgress(int index, double fraction) {
    if (const auto job = m_running.find(index); job != m_running.end()) {
        job->fraction = std::clamp(fraction, 0.0, 1.0);
    }
}

// Only whole conversions teach the average: a skipped or failed job says nothing about how
// long the next one of its kind takes.
void TimeLeftEstimate::jobFinished(const JobResult& result, Clock::time_point now) {
    const auto job = m_running.find(result.index);
    if (job == m_running.end()) {
        return;
    }
    if (converted(result.outcome)) {
        KindTimes& times = m_finished[slot(m_kinds.at(result.index))];
        times.totalSeconds += secondsBetween(job->start, now);
        times.totalWeight += m_weights.at(result.index);
    }
    m_running.erase(job);
}

std::optional<std::chrono::seconds> TimeLeftEstimate::timeLeft(Clock::time_point now) const {
    if (!m_started) {
        return std::nullopt;
    }
    QMap<int, double> fileLeft; // by first job of the file
    for (auto job = m_running.cbegin(); job != m_running.cend(); ++job) {
        const std::optional<double> left = runningJobLeft(job.key(), job.value(), now);
        if (!left) {
            return std::nullopt;
        }
        double& shared = fileLeft[m_firstOfFile.at(job.key())];
        shared = std::max(shared, *left);
    }
    double longest = 0.0;
    double work = 0.0;
    for (const double left : fileLeft) {
        longest = std::max(longest, left);
        work += left;
    }
    const std::optional<double> later = laterJobsTime(now);
    if (!later) {
        return std::nullopt;
    }
    work += *later;
    const double left = std::max(longest, work / m_conversionsAtOnce);
    return std::chrono::seconds(std::llround(std::max(0.0, left)));
}

QString TimeLeftEstimate::format(std::chrono::seconds time) {
    const qint64 total = std::max<qint64>(0, time.count());
    const qint64 hours = total / 3600;
    const QString minutesAndSeconds = QStringLiteral("%1:%2")
                                          .arg(hours > 0 ? (total / 60) % 60 : total / 60,
                                               hours > 0 ? 2 : 1, 10, QLatin1Char('0'))
                                          .arg(total % 60, 2, 10, QLatin1Char('0'));
    return hours > 0 ? QStringLiteral("%1:%2").arg(hours).arg(minutesAndSeconds)
                     : minutesAndSeconds;
}

std::optional<double> TimeLeftEstimate::expectedSeconds(qsizetype index) const {
    const KindTimes& times = m_finished[slot(m_kinds.at(index))];
    if (times.totalWeight <= 0.0) {
        return std::nullopt;
    }
    return times.totalSeconds / times.totalWeight * m_weights.at(index);
}

std::optional<double> TimeLeftEstimate::runningJobLeft(int index, const Running& job,
                                                       Clock::time_point now) const {
    const double elapsed = std::max(0.0, secondsBetween(job.start, now));
    if (job.fraction > 0.0) {
        return elapsed * (1.0 - job.fraction) / job.fraction;
    }
    const std::optional<double> expected = expectedSeconds(index);
    if (expected && elapsed < std::min(*expected, StartGraceSeconds)) {
        return *expected - elapsed;
    }
    return std::nullopt;
}

// How long the job at `index` would take at the pace of a running job of its kind, from that
// job's own progress and the two jobs' weights.
std::optional<double> TimeLeftEstimate::projectedSeconds(qsizetype index,
                                                         Clock::time_point now) const {
    for (auto job = m_running.cbegin(); job != m_running.cend(); ++job) {
        if (m_kinds.at(job.key()) == m_kinds.at(index) && job->fraction > 0.0) {
            return std::max(0.0, secondsBetween(job->start, now)) / job->fraction /
                   m_weights.at(job.key()) * m_weights.at(index);
        }
    }
    return std::nullopt;
}

// A kind with no finished conversion yet borrows the projected length of a running job of
// that kind; otherwise there is nothing to go on.
std::optional<double> TimeLeftEstimate::laterJobsTime(Clock::time_point now) const {
    QMap<int, double> fileTime; // by first job of the file
    for (qsizetype index = m_nextToStart; index < m_kinds.size(); ++index) {
        std::optional<double> expected = expectedSeconds(index);
        if (!expected) {
            expected = projectedSeconds(index, now);
        }
        if (!expected) {
            return std::nullopt;
        }
        double& shared = fileTime[m_firstOfFile.at(index)];
        shared = std::max(shared, *expected);
    }
    double total = 0.0;
    for (const double time : fileTime) {
        total += time;
    }
    return total;
}

} // namespace Reelprep
