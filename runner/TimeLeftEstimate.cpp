#include "TimeLeftEstimate.h"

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

TimeLeftEstimate::TimeLeftEstimate(const QList<Job>& jobs) {
    for (const Job& job : jobs) {
        m_kinds << job.kind;
    }
}

void TimeLeftEstimate::jobStarted(int index, Clock::time_point now) {
    m_current = index;
    m_currentStart = now;
    m_currentFraction = 0.0;
}

void TimeLeftEstimate::jobProgress(int index, double fraction, Clock::time_point) {
    if (index == m_current) {
        m_currentFraction = std::clamp(fraction, 0.0, 1.0);
    }
}

// Only whole conversions teach the average: a skipped or failed job says nothing about how
// long the next one of its kind takes.
void TimeLeftEstimate::jobFinished(const JobResult& result, Clock::time_point now) {
    if (result.index < 0 || result.index >= m_kinds.size()) {
        return;
    }
    if (result.index == m_current && converted(result.outcome)) {
        KindTimes& times = m_finished[slot(m_kinds.at(result.index))];
        times.totalSeconds += secondsBetween(m_currentStart, now);
        ++times.count;
    }
    // Until the next job says it started, it is taken to start now.
    jobStarted(result.index + 1, now);
}

std::optional<std::chrono::seconds> TimeLeftEstimate::timeLeft(Clock::time_point now) const {
    if (m_current < 0) {
        return std::nullopt;
    }
    if (m_current >= m_kinds.size()) {
        return std::chrono::seconds(0);
    }
    const double elapsed = std::max(0.0, secondsBetween(m_currentStart, now));
    const std::optional<double> current = currentJobLeft(elapsed);
    const std::optional<double> later = laterJobsTime(elapsed);
    if (!current || !later) {
        return std::nullopt;
    }
    return std::chrono::seconds(std::llround(std::max(0.0, *current + *later)));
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

std::optional<double> TimeLeftEstimate::averageSeconds(JobKind kind) const {
    const KindTimes& times = m_finished[slot(kind)];
    if (times.count == 0) {
        return std::nullopt;
    }
    return times.totalSeconds / times.count;
}

std::optional<double> TimeLeftEstimate::currentJobLeft(double elapsed) const {
    if (m_currentFraction > 0.0) {
        return elapsed * (1.0 - m_currentFraction) / m_currentFraction;
    }
    const std::optional<double> average = averageSeconds(m_kinds.at(m_current));
    if (average && elapsed < std::min(*average, StartGraceSeconds)) {
        return *average - elapsed;
    }
    return std::nullopt;
}

// A kind with no finished conversion yet borrows the current job's projected length when the
// current job is of that kind; otherwise there is nothing to go on.
std::optional<double> TimeLeftEstimate::laterJobsTime(double elapsed) const {
    const JobKind currentKind = m_kinds.at(m_current);
    const std::optional<double> currentTotal =
        m_currentFraction > 0.0 ? std::optional<double>(elapsed / m_currentFraction) : std::nullopt;
    double total = 0.0;
    for (qsizetype index = m_current + 1; index < m_kinds.size(); ++index) {
        const JobKind kind = m_kinds.at(index);
        std::optional<double> expected = averageSeconds(kind);
        if (!expected && kind == currentKind) {
            expected = currentTotal;
        }
        if (!expected) {
            return std::nullopt;
        }
        total += *expected;
    }
    return total;
}

} // namespace Reelprep
