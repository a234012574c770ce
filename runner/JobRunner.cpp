#include "JobRunner.h"

#include "JobWorker.h"

namespace Reelprep {

JobRunner::JobRunner(QObject* parent) : QObject(parent), m_worker(new JobWorker) {
    qRegisterMetaType<Reelprep::JobResult>();
    qRegisterMetaType<Reelprep::RunSummary>();
    m_thread.setObjectName(QStringLiteral("JobRunner"));
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &JobWorker::jobStarted, this, &JobRunner::jobStarted);
    connect(m_worker, &JobWorker::jobProgress, this, &JobRunner::jobProgress);
    connect(m_worker, &JobWorker::logText, this, &JobRunner::logText);
    connect(m_worker, &JobWorker::jobFinished, this, &JobRunner::jobFinished);
    connect(m_worker, &JobWorker::runFinished, this, &JobRunner::onWorkerRunFinished);
    m_thread.start();
}

JobRunner::~JobRunner() {
    QMetaObject::invokeMethod(m_worker, &JobWorker::abort, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool JobRunner::ExecuteJobsList(const QList<Job>& jobs, const RunSettings& settings) {
    if (m_running) {
        return false;
    }
    m_running = true;
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, jobs, settings] { worker->run(jobs, settings); });
    return true;
}

void JobRunner::stop() {
    if (m_running) {
        QMetaObject::invokeMethod(m_worker, &JobWorker::stop);
    }
}

void JobRunner::onWorkerRunFinished(const RunSummary& summary) {
    m_running = false;
    emit runFinished(summary);
}

} // namespace Reelprep
