#include "ProbeHelper.h"

#include "ChildProcessTie.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace Reelprep {

namespace {

bool isProgram(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace

const QString ProbeHelper::Name = QStringLiteral("reelprep-probe");

ProbeHelper::ProbeHelper(QString program, std::chrono::milliseconds timeout)
    : m_program(std::move(program)), m_timeout(timeout) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_busy = false; // the kill below is no crash on this file
        stopHelper();
        answerFront(MediaProbe::Status::TimedOut);
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ProbeHelper::onReadyRead);
    connect(&m_process, &QProcess::finished, this, &ProbeHelper::onFinished);
    // Queued: a start that fails at once must not answer from within sendNext().
    connect(
        &m_process, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) {
            // Every other error is followed by finished().
            if (error == QProcess::FailedToStart && m_busy) {
                answerFront(MediaProbe::Status::NotInstalled);
            }
        },
        Qt::QueuedConnection);
}

ProbeHelper::~ProbeHelper() {
    m_process.disconnect(this);
    m_queue.clear();
    stopHelper();
}

void ProbeHelper::start(const QString& path, MediaProbe::Done done) {
    m_queue.push_back({path, std::move(done)});
    sendNext();
}

void ProbeHelper::cancelAll() {
    m_queue.clear();
    if (m_busy) {
        m_busy = false;
        stopHelper();
    }
}

QString ProbeHelper::locate() {
    QString installed = QCoreApplication::applicationDirPath() +
                        QStringLiteral("/" REELPREP_PROBE_HELPER_FROM_BINDIR);
    if (isProgram(installed)) {
        return installed;
    }
    const QString built = QStringLiteral(REELPREP_PROBE_HELPER_BUILT);
    return isProgram(built) ? built : QString();
}

void ProbeHelper::sendNext() {
    if (m_busy || m_queue.empty()) {
        return;
    }
    m_busy = true;
    m_deadline.start(m_timeout);
    startHelperIfNeeded();
    // Written once the helper has started, if it is still starting; one that could not be
    // started answers through errorOccurred.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write(QFile::encodeName(m_queue.front().path) + '\0');
    }
}

void ProbeHelper::startHelperIfNeeded() {
    if (m_process.state() != QProcess::NotRunning) {
        return;
    }
    m_received.clear();
    endWithThisProcess(m_process);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(m_program, {});
}

// One line per answer; a line may arrive in pieces.
void ProbeHelper::onReadyRead() {
    m_received += m_process.readAllStandardOutput();
    const qsizetype end = m_received.indexOf('\n');
    if (!m_busy || end < 0) {
        return;
    }
    const QByteArray line = m_received.left(end);
    m_received.remove(0, end + 1);
    answerFront(MediaProbe::Status::Answered, MediaProbe::parse(line));
}

// The helper died on the file it was reading: that file is unreadable, the next one gets a
// fresh helper.
void ProbeHelper::onFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    if (!m_busy) {
        return;
    }
    MediaInfo unreadable;
    unreadable.problem = exitStatus == QProcess::CrashExit
                             ? QStringLiteral("the probe crashed reading it")
                             : QStringLiteral("the probe ended (exit code %1)").arg(exitCode);
    answerFront(MediaProbe::Status::Answered, unreadable);
}

void ProbeHelper::answerFront(MediaProbe::Status status, const MediaInfo& info) {
    m_busy = false;
    m_deadline.stop();
    if (m_queue.empty()) {
        return;
    }
    const MediaProbe::Done done = std::move(m_queue.front().done);
    m_queue.pop_front();
    done({status, info, Name});
    sendNext();
}

// A helper that is killed is reaped here, so that none outlives the check it was for.
void ProbeHelper::stopHelper() {
    m_deadline.stop();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

} // namespace Reelprep
