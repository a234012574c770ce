#include "RunScheduler.h"

#include "JobPipeline.h"
#include "JobTable.h"
#include "SharedDecode.h"

#include <QDir>
#include <QThread>
#include <algorithm>

namespace Reelprep {

RunScheduler::RunScheduler(QObject* parent) : QObject(parent) {
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &RunScheduler::flushLog);
}

void RunScheduler::run(const QList<Job>& jobs, const RunSettings& settings) {
    m_jobs = jobs;
    m_settings = settings;
    m_summary = RunSummary{};
    m_summary.jobCount = int(jobs.size());
    m_next = 0;
    m_running = true;
    m_stopRequested = false;
    m_stoppedInputs.clear();
    m_sequencer = LogSequencer();
    m_checks.emplace(m_settings, m_settings);
    startJobs();
}

void RunScheduler::stop() {
    if (!m_running || m_stopRequested) {
        return;
    }
    m_stopRequested = true;
    m_checks->cancelInputChecks();
    // First, so that no shared ffmpeg starts for jobs that are stopped one by one below.
    for (SharedDecode* shared : m_sharedDecodes) {
        shared->stop();
    }
    // A job may settle, and leave m_active, within its stop().
    const std::map<int, JobPipeline*> active = m_active;
    for (const auto& [index, job] : active) {
        job->stop();
    }
    startJobs();
}

// A file's shared ffmpeg writes only that file's outputs: stopping it stops no other input (but
// the same file listed twice, whose jobs it may write together).
void RunScheduler::stopInput(int inputIndex) {
    if (!m_running || m_stopRequested || m_stoppedInputs.contains(inputIndex)) {
        return;
    }
    m_stoppedInputs.insert(inputIndex);
    for (SharedDecode* shared : QList<SharedDecode*>(m_sharedDecodes)) {
        if (shared->writesInput(inputIndex)) {
            shared->stop();
        }
    }
    const std::map<int, JobPipeline*> active = m_active;
    for (const auto& [index, job] : active) {
        if (job->job().inputIndex == inputIndex) {
            job->stop();
        }
    }
    startJobs();
}

void RunScheduler::abort() {
    if (!m_running) {
        return;
    }
    m_stopRequested = true;
    for (SharedDecode* shared : QList<SharedDecode*>(m_sharedDecodes)) {
        shared->abort();
    }
    const std::map<int, JobPipeline*> active = m_active;
    for (const auto& [index, job] : active) {
        job->abort();
    }
    // After the jobs: one whose ffmpeg had just finished may have asked for a check meanwhile.
    m_checks->cancel();
    m_flushTimer.stop();
}

// Jobs that settle at once (skipped, refused) do so inside takeUp(); they come back here
// through onJobSettled, which the flag turns into one more turn of this loop rather than
// recursion, so a long run of them cannot exhaust the stack.
void RunScheduler::startJobs() {
    if (m_takingUp) {
        return;
    }
    m_takingUp = true;
    while (canTakeUpNext()) {
        const int first = m_next;
        m_next += takenUpTogether(first);
        takeUp(first, m_next - first);
    }
    m_takingUp = false;
    if (m_active.empty() &&
        (m_stopRequested || m_next >= m_jobs.size() || !m_summary.fatalError.isEmpty())) {
        finishRun();
    }
}

bool RunScheduler::canTakeUpNext() const {
    if (!m_running || m_stopRequested || !m_summary.fatalError.isEmpty() ||
        m_next >= m_jobs.size() || slotsInUse() >= std::max(1, m_settings.conversionsAtOnce)) {
        return false;
    }
    const auto together = m_jobs.mid(m_next, takenUpTogether(m_next));
    return std::none_of(together.begin(), together.end(),
                        [this](const Job& job) { return outputBusy(job); });
}

int RunScheduler::slotsInUse() const {
    return int(std::count_if(m_active.begin(), m_active.end(),
                             [](const auto& entry) { return entry.second->holdsSlot(); }) +
               std::count_if(m_sharedDecodes.begin(), m_sharedDecodes.end(),
                             [](const SharedDecode* shared) { return shared->holdsSlot(); }));
}

// With decode once, a file's jobs (adjacent in the table) are taken up together.
int RunScheduler::takenUpTogether(int first) const {
    return m_settings.decodeOnce ? int(sameInputJobs(m_jobs, first)) : 1;
}

// Two jobs never write one file: the same input listed twice gives two jobs with one output,
// and the later one waits until the earlier one is settled (and is then skipped, or replaces it).
bool RunScheduler::outputBusy(const Job& job) const {
    const QString output = QDir::cleanPath(job.output);
    return std::any_of(m_active.begin(), m_active.end(), [this, &output](const auto& entry) {
        return QDir::cleanPath(m_jobs.at(entry.first).output) == output;
    });
}

void RunScheduler::takeUp(int first, int count) {
    QList<JobPipeline*> jobs;
    QList<JobPipeline*> converting;
    QList<JobPipeline*> stopped;
    for (int index = first; index < first + count; ++index) {
        emit jobStarted(index);
        jobs << createJob(index);
        if (m_stoppedInputs.contains(m_jobs.at(index).inputIndex)) {
            stopped << jobs.takeLast();
        } else if (JobPipeline::needsInput(m_jobs.at(index), m_settings)) {
            converting << jobs.last();
        }
    }
    if (converting.size() >= 2) {
        // Before the shared decode is counted among the conversions under way.
        const SegmentBudget::Run run = segmentRun();
        shareDecoding(converting)->cutWith(run);
    } else if (converting.size() == 1) {
        converting.constFirst()->cutWith(segmentRun());
    }
    for (JobPipeline* job : stopped) {
        job->settleStopped();
    }
    for (JobPipeline* job : jobs) {
        job->start();
    }
}

// What the run holds as a job is taken up: the conversions under way and the jobs after it.
SegmentBudget::Run RunScheduler::segmentRun() const {
    return {.cores = QThread::idealThreadCount(),
            .conversionsRunning = slotsInUse(),
            .jobsWaiting = int(m_jobs.size()) - m_next,
            .conversionsAtOnce = m_settings.conversionsAtOnce,
            .memoryAvailable = SegmentBudget::availableMemory()};
}

SharedDecode* RunScheduler::shareDecoding(const QList<JobPipeline*>& jobs) {
    auto* shared = new SharedDecode(jobs, m_settings, this);
    m_sharedDecodes << shared;
    connect(shared, &SharedDecode::ffmpegStarted, this, &RunScheduler::probeAhead);
    connect(shared, &SharedDecode::slotFreed, this, &RunScheduler::startJobs);
    connect(shared, &SharedDecode::ffmpegCouldNotStart, this,
            [this](const QString& reason) { m_summary.fatalError = reason; });
    connect(shared, &SharedDecode::finished, this, [this, shared] {
        m_sharedDecodes.removeOne(shared);
        // It is still inside its own signal.
        shared->deleteLater();
        startJobs();
    });
    return shared;
}

JobPipeline* RunScheduler::createJob(int index) {
    auto* job = new JobPipeline(index, m_jobs.at(index), m_settings, *m_checks, this);
    m_active.emplace(index, job);
    connect(job, &JobPipeline::logText, this, [this](int jobIndex, const QString& text) {
        appendLog(m_sequencer.append(jobIndex, text));
    });
    connect(job, &JobPipeline::progress, this, &RunScheduler::jobProgress);
    connect(job, &JobPipeline::ffmpegStarted, this, &RunScheduler::probeAhead);
    connect(job, &JobPipeline::converted, this, &RunScheduler::startJobs);
    connect(job, &JobPipeline::ffmpegCouldNotStart, this,
            [this](const QString& reason) { m_summary.fatalError = reason; });
    connect(job, &JobPipeline::settled, this, &RunScheduler::onJobSettled);
    return job;
}

// While ffmpeg converts, the next input that will be needed is probed, so its job can start
// the moment a conversion's slot is free.
void RunScheduler::probeAhead() {
    for (int index = m_next; index < m_jobs.size(); ++index) {
        if (JobPipeline::needsInput(m_jobs.at(index), m_settings)) {
            const Job& job = m_jobs.at(index);
            // Every part of its recording, and the camera's proxies it may copy.
            for (const QString& part :
                 (job.recordingParts.isEmpty() ? QStringList{job.input} : job.recordingParts) +
                     job.cameraProxies) {
                m_checks->probeAhead(part);
            }
            return;
        }
    }
}

void RunScheduler::onJobSettled(const JobResult& result) {
    if (const auto settled = m_active.find(result.index); settled != m_active.end()) {
        // It is still inside its own signal.
        settled->second->deleteLater();
        m_active.erase(settled);
    }
    appendLog(m_sequencer.close(result.index));
    m_summary.count(result.outcome);
    flushLog();
    emit jobFinished(result, m_summary);
    startJobs();
}

void RunScheduler::finishRun() {
    if (!m_running) {
        return;
    }
    m_running = false;
    m_summary.stopped = m_summary.stopped || m_stopRequested;
    flushLog();
    emit runFinished(m_summary);
}

void RunScheduler::appendLog(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    m_pendingLog += text;
    if (!m_flushTimer.isActive()) {
        m_flushTimer.start(m_settings.logBatchInterval);
    }
}

void RunScheduler::flushLog() {
    m_flushTimer.stop();
    if (!m_pendingLog.isEmpty()) {
        emit logText(m_pendingLog);
        m_pendingLog.clear();
    }
}

} // namespace Reelprep
