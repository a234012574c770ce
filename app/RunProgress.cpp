#include "RunProgress.h"

#include <QProgressBar>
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
void RunProgress::start(const QList<Job>& jobs, const RunSettings& settings) {
    const int maximum = std::max(int(jobs.size()), 1) * StepsPerJob;
    m_startPosition = jobs.isEmpty() ? 0 : std::min(m_bar->value(), maximum);
    m_live.start(jobs, settings);
    m_bar->setRange(0, maximum);
    m_bar->setValue(m_startPosition);
    m_bar->show();
    m_clockTick.start(ClockTick);
    showTexts();
}

void RunProgress::jobStarted(int index) {
    m_live.jobStarted(index);
    showTexts();
}

void RunProgress::jobProgress(int index, double fraction) {
    if (!m_live.jobProgress(index, fraction)) {
        return;
    }
    // The texts first, so that they agree with the bar when it tells of its move.
    showTexts();
    showPosition();
}

void RunProgress::jobFinished(const JobResult& result) {
    m_live.jobFinished(result);
    showTexts();
    showPosition();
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

int RunProgress::runSteps() const {
    return m_live.runSteps(m_bar->maximum());
}

void RunProgress::showPosition() {
    m_bar->setValue(std::min(m_startPosition + runSteps(), m_bar->maximum()));
}

double RunProgress::runFraction() const {
    return std::min(double(runSteps()) / double(m_bar->maximum()), 1.0);
}

void RunProgress::showTexts() {
    const QString percent = QStringLiteral("%1%").arg(m_live.runPercent());
    QString text = percent;
    if (const QString left = m_live.timeLeftText(); !left.isEmpty()) {
        text += QStringLiteral(" - ") + left;
    }
    m_bar->setFormat(text);
    m_bar->setTextVisible(true);
    m_window->setWindowTitle(m_idleTitle + QStringLiteral(" - ") + percent);
}

} // namespace Reelprep
