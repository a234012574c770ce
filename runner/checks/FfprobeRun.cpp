#include "FfprobeRun.h"

#include "ffmpeg/ChildProcessTie.h"

namespace Reelprep {

namespace {

// The last line ffprobe wrote to its standard error, which says why it could not read.
QString lastLine(const QByteArray& text) {
    const QList<QByteArray> lines = text.trimmed().split('\n');
    return QString::fromUtf8(lines.last()).trimmed();
}

} // namespace

FfprobeRun::FfprobeRun(QObject* owner, std::chrono::milliseconds timeout, MediaProbe::Done done)
    : QObject(owner), m_done(std::move(done)) {
    m_process.setStandardInputFile(QProcess::nullDevice());
    endWithThisProcess(m_process);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { report(MediaProbe::Status::TimedOut); });
    connect(&m_process, &QProcess::finished, this, &FfprobeRun::onFinished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Every other error is followed by finished().
        if (error == QProcess::FailedToStart) {
            report(MediaProbe::Status::NotInstalled);
        }
    });
    m_deadline.start(timeout);
}

void FfprobeRun::start(const QString& program, const QStringList& arguments) {
    m_process.start(program, arguments);
}

void FfprobeRun::cancel() {
    m_done = nullptr;
    end();
}

void FfprobeRun::onFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        MediaInfo unreadable;
        unreadable.problem = lastLine(m_process.readAllStandardError());
        report(MediaProbe::Status::Answered, unreadable);
        return;
    }
    report(MediaProbe::Status::Answered, MediaProbe::parse(m_process.readAllStandardOutput()));
}

void FfprobeRun::report(MediaProbe::Status status, const MediaInfo& info) {
    const MediaProbe::Done done = std::exchange(m_done, nullptr);
    end();
    if (done) {
        done({status, info, QStringLiteral("ffprobe")});
    }
}

// Called from the process's own signals: the object goes once control is back in the loop.
// A killed ffprobe is reaped here, so that none outlives the check it was for.
void FfprobeRun::end() {
    m_deadline.stop();
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
    deleteLater();
}

} // namespace Reelprep
