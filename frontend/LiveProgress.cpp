#include "LiveProgress.h"

namespace Reelprep {

void LiveProgress::start(const QList<Job>& jobs, const RunSettings& settings) {
    m_work = RunWork(jobs);
    m_estimate =
        TimeLeftEstimate(jobs, settings.conversionsAtOnce, settings.decodeOnce, m_work.weights());
    m_percents.clear();
}

void LiveProgress::jobStarted(int index) {
    m_estimate.jobStarted(index, TimeLeftEstimate::Clock::now());
    m_percents.insert(index, UnknownPercent);
}

bool LiveProgress::jobProgress(int index, double fraction) {
    m_estimate.jobProgress(index, fraction);
    m_work.jobProgress(index, fraction);
    const auto running = m_percents.find(index);
    if (running == m_percents.end()) {
        return false;
    }
    *running = JobRunner::wholePercent(fraction);
    return true;
}

void LiveProgress::jobFinished(const JobResult& result) {
    m_estimate.jobFinished(result, TimeLeftEstimate::Clock::now());
    m_work.jobFinished(result.index, result.outcome == JobOutcome::Stopped);
    m_percents.remove(result.index);
}

QString LiveProgress::timeLeftText() const {
    const auto left = m_estimate.timeLeft(TimeLeftEstimate::Clock::now());
    return left ? QStringLiteral("about %1 left").arg(TimeLeftEstimate::format(*left)) : QString();
}

} // namespace Reelprep
