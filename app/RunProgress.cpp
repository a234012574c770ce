#include "RunProgress.h"

#include "ProgressParser.h"

#include <QProgressBar>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <chrono>

namespace Reelprep {

namespace {

constexpr std::chrono::seconds ClockTick{1};

} // namespace

RunProgress::RunProgress(QWidget* window, QProgressBar* bar)
    : m_window(window), m_bar(bar), m_idleTitle(window->windowTitle()) {
    QObject::connect(&m_clockTick, &QTimer::timeout, &m_clockTick, [this] { showTexts(); });
}

// A run without jobs still gets one job's range, since an empty range would show a busy bar.
void RunProgress::start(const QList<Job>& jobs, int conversionsAtOnce) {
    const int maximum = std::max(int(jobs.size()), 1) * StepsPerJob;
    m_startPosition = jobs.isEmpty() ? 0 : std::min(m_bar->value(), maximum);
    m_doneJobs = 0;
    m_runningPercents.clear();
    m_estimate = TimeLeftEstimate(jobs, conversionsAtOnce);
    m_bar->setRange(0, maximum);
    m_bar->setValue(m_startPosition);
    m_bar->show();
    m_clockTick.start(ClockTick);
    showTexts();
}

void RunProgress::jobStarted(int index) {
    m_estimate.jobStarted(index, TimeLeftEstimate::Clock::now());
    m_runningPercents.insert(index, -1);
    showTexts();
}

void RunProgress::jobProgress(int index, double fraction) {
    m_estimate.jobProgress(index, fraction, TimeLeftEstimate::Clock::now());
    const auto running = m_runningPercents.find(index);
    if (running == m_runningPercents.end()) {
        return;
    }
    *running = ProgressParser::wholePercent(fraction);
    showPosition();
    showTexts();
}

void RunProgress::jobFinished(const JobResult& result, int doneJobs) {
    m_estimate.jobFinished(result, TimeLeftEstimate::Clock::now());
    m_doneJobs = doneJobs;
    m_runningPercents.remove(result.index);
    showPosition();
    showTexts();
}

void RunProgress::finish() {
    m_clockTick.stop();
    m_bar->setTextVisible(false);
    m_bar->resetFormat();
    m_window->setWindowTitle(m_idleTitle);
}

void RunProgress::clear() {
    m_bar->hide();
    m_bar->setValue(0);
}

// A running job's own part stops short of a whole step: the step is whole only once the job
// is done.
int RunProgress::runSteps() const {
    int running = 0;
    for (const int percent : std::as_const(m_runningPercents)) {
        running += percent < 0 ? 0 : std::min(percent, StepsPerJob - 1);
    }
    return m_doneJobs * StepsPerJob + running;
}

void RunProgress::showPosition() {
    m_bar->setValue(std::min(m_startPosition + runSteps(), m_bar->maximum()));
}

double RunProgress::runFraction() const {
    return std::min(double(runSteps()) / double(m_bar->maximum()), 1.0);
}

void RunProgress::showTexts() {
    QStringList parts;
    QString title = m_idleTitle;
    if (const int percent = shownPercent(); percent >= 0) {
        parts << QStringLiteral("%1%").arg(percent);
        title += QStringLiteral(" - %1%").arg(percent);
    }
    if (const auto left = m_estimate.timeLeft(TimeLeftEstimate::Clock::now())) {
        parts << QStringLiteral("about %1 left").arg(TimeLeftEstimate::format(*left));
    }
    const QString text = parts.join(QStringLiteral(" - "));
    m_bar->setFormat(text);
    m_bar->setTextVisible(!text.isEmpty());
    m_window->setWindowTitle(title);
}

// The earliest job still running, as its block is the one the log shows as it comes.
int RunProgress::shownPercent() const {
    return m_runningPercents.isEmpty() ? -1 : m_runningPercents.first();
}

} // namespace Reelprep
