#include "RunWork.h"

#include "OutputFormat.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

// What every job costs beside its encoder, as CPU seconds per second of video: ffmpeg's start,
// the probes and the output's check. It keeps a stream copy from weighing next to nothing.
constexpr double CheckingCost = 0.05;
// A job whose input cannot be sized (gone, unreadable) still weighs something, if little: it
// settles at once.
constexpr double SmallestInputBytes = 4096.0;

double bytesRead(const Job& job) {
    double bytes = 0.0;
    for (const QString& part : job.readParts()) {
        bytes += double(QFileInfo(part).size());
    }
    return std::max(bytes, SmallestInputBytes);
}

} // namespace

RunWork::RunWork(const QList<Job>& jobs)
    : m_fractions(jobs.size(), 0.0), m_finished(jobs.size(), false) {
    m_weights.reserve(jobs.size());
    for (const Job& job : jobs) {
        m_weights << weightOf(job);
        m_totalWeight += m_weights.last();
    }
}

// A job typed over in the window has no format: ffmpeg's default for its kind costs about
// what the kind's default format does.
double RunWork::weightOf(const Job& job) {
    const OutputFormat& format = job.format ? *job.format : defaultOutputFormat(job.kind);
    return bytesRead(job) * (format.cpuSecondsPerSecond + CheckingCost);
}

void RunWork::jobProgress(int index, double fraction) {
    if (index < 0 || index >= m_fractions.size() || m_finished.at(index)) {
        return;
    }
    m_fractions[index] = std::clamp(fraction, 0.0, 1.0);
}

void RunWork::jobFinished(int index, bool stopped) {
    if (index < 0 || index >= m_fractions.size() || m_finished.at(index)) {
        return;
    }
    m_finished[index] = true;
    m_fractions[index] = stopped ? 0.0 : 1.0;
    m_wholeCount += stopped ? 0 : 1;
}

double RunWork::doneWeight() const {
    double done = 0.0;
    for (qsizetype index = 0; index < m_weights.size(); ++index) {
        done += m_weights.at(index) * m_fractions.at(index);
    }
    return done;
}

// A running job at its end is not done yet: until the last job has finished, the run stops
// a step short of whole. The nearest millionth first, so that the bar's steps and the
// percent round down alike (their counts of steps differ) and a third of 300 steps is 100.
int RunWork::doneSteps(int steps) const {
    if (m_wholeCount == m_weights.size()) {
        return steps;
    }
    constexpr qint64 Parts = 1000000;
    const qint64 done = std::llround(doneWeight() / m_totalWeight * Parts);
    return std::clamp(int(std::clamp<qint64>(done, 0, Parts) * steps / Parts), 0, steps - 1);
}

} // namespace Reelprep
