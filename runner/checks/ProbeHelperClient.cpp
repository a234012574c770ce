#include "ProbeHelperClient.h"

#include "ffmpeg/ChildProcessTie.h"

#include <QFile>
#include <utility>

namespace Reelprep {

const QString ProbeHelperClient::Name = QStringLiteral("reelprep-probe");

ProbeHelperClient::ProbeHelperClient(QString program, std::chrono::milliseconds timeout,
                                     Broken broken)
    : m_program(std::move(program)), m_timeout(timeout), m_broken(std::move(broken)) {
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        m_busy = false; // the kill below is no crash on this file
        stopHelper();
        answerFront(MediaProbe::Status::TimedOut);
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ProbeHelperClient::onReadyRead);
    connect(&m_process, &QProcess::finished, this, &ProbeHelperClient::onFinished);
    // Queued: a start that fails at once must not answer from within sendNext().
    connect(
        &m_process, &QProcess::errorOccurred, this,
        [this](QProcess::ProcessError error) {
            // Every other error is followed by finished().
            if (error == QProcess::FailedToStart && m_busy) {
                giveUp(QStringLiteral("could not be started (%1)").arg(m_process.errorString()));
            }
        },
        Qt::QueuedConnection);
}

ProbeHelperClient::~ProbeHelperClient() {
    m_process.disconnect(this);
    m_queue.clear();
    stopHelper();
}

void ProbeHelperClient::start(const QString& path, MediaProbe::Done done) {
    m_queue.push_back({path, std::move(done)});
    sendNext();
}

void ProbeHelperClient::cancelAll() {
    m_queue.clear();
    if (m_busy) {
        m_busy = false;
        stopHelper();
    }
}

void ProbeHelperClient::sendNext() {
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

void ProbeHelperClient::startHelperIfNeeded() {
    if (m_process.state() != QProcess::NotRunning) {
        return;
    }
    m_received.clear();
    endWithThisProcess(m_process);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(m_program, {});
}

// One line per answer; a line may arrive in pieces.
void ProbeHelperClient::onReadyRead() {
    m_received += m_process.readAllStandardOutput();
    const qsizetype end = m_received.indexOf('\n');
    if (!m_busy || end < 0) {
        return;
    }
    const QByteArray line = m_received.left(end);
    m_received.remove(0, end + 1);
    m_answeredOnce = true;
    m_lastEndedOn.clear();
    answerFront(MediaProbe::Status::Answered, MediaProbe::parse(line));
}

// A working helper that dies on a file says that file is unreadable, and the next one gets a
// fresh helper; a broken one would say so of every file, and each output would be removed.
void ProbeHelperClient::onFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    if (!m_busy) {
        return;
    }
    const QString howItEnded = exitStatus == QProcess::CrashExit
                                   ? QStringLiteral("crashed")
                                   : QStringLiteral("ended (exit code %1)").arg(exitCode);
    if (const QString why = brokenBecause(howItEnded); !why.isEmpty()) {
        giveUp(why);
        return;
    }
    m_lastEndedOn = m_queue.front().path;
    MediaInfo unreadable;
    unreadable.problem = QStringLiteral("the helper %1 on it").arg(howItEnded);
    answerFront(MediaProbe::Status::Answered, unreadable);
}

QString ProbeHelperClient::brokenBecause(const QString& howItEnded) const {
    if (!m_answeredOnce) {
        return howItEnded + QStringLiteral(" before its first answer");
    }
    if (!m_lastEndedOn.isEmpty() && m_lastEndedOn != m_queue.front().path) {
        return howItEnded + QStringLiteral(" on two different files in a row");
    }
    return {};
}

void ProbeHelperClient::answerFront(MediaProbe::Status status, const MediaInfo& info) {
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

// Called from the process's own signals, with the helper no longer running.
void ProbeHelperClient::giveUp(const QString& why) {
    m_busy = false;
    m_deadline.stop();
    m_broken(why, std::exchange(m_queue, {}));
}

// A helper that is killed is reaped here, so that none outlives the check it was for.
void ProbeHelperClient::stopHelper() {
    m_deadline.stop();
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

} // namespace Reelprep
