#include "JobRunner.h"

#include "RunScheduler.h"
#include "ffmpeg/ProgressParser.h"

namespace Reelprep {

JobRunner::JobRunner(QObject* parent) : QObject(parent), m_scheduler(new RunScheduler) {
    qRegisterMetaType<Reelprep::JobResult>();
    qRegisterMetaType<Reelprep::RunSummary>();
    m_thread.setObjectName(QStringLiteral("JobRunner"));
    m_scheduler->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_scheduler, &QObject::deleteLater);
    connect(m_scheduler, &RunScheduler::jobStarted, this, &JobRunner::jobStarted);
    connect(m_scheduler, &RunScheduler::jobProgress, this, &JobRunner::jobProgress);
    connect(m_scheduler, &RunScheduler::logText, this, &JobRunner::logText);
    connect(m_scheduler, &RunScheduler::jobFinished, this, &JobRunner::jobFinished);
    connect(m_scheduler, &RunScheduler::runFinished, this, &JobRunner::onSchedulerRunFinished);
    m_thread.start();
}

JobRunner::~JobRunner() {
    QMetaObject::invokeMethod(m_scheduler, &RunScheduler::abort, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool JobRunner::ExecuteJobsList(const QList<Job>& jobs, const RunSettings& settings) {
    if (m_running) {
        return false;
    }
    m_running = true;
    QMetaObject::invokeMethod(
        m_scheduler, [scheduler = m_scheduler, jobs, settings] { scheduler->run(jobs, settings); });
    return true;
}

void JobRunner::stop() {
    if (m_running) {
        QMetaObject::invokeMethod(m_scheduler, &RunScheduler::stop);
    }
}

void JobRunner::stopInput(int inputIndex) {
    if (m_running) {
        QMetaObject::invokeMethod(m_scheduler, [scheduler = m_scheduler, inputIndex] {
            scheduler->stopInput(inputIndex);
        });
    }
}

void JobRunner::onSchedulerRunFinished(const RunSummary& summary) {
    m_running = false;
    emit runFinished(summary);
}

int JobRunner::wholePercent(double fraction) {
    return ProgressParser::wholePercent(fraction);
}

} // namespace Reelprep
