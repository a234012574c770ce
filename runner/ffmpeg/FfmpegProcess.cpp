#include "FfmpegProcess.h"

#include "ChildProcessTie.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <cstring>

namespace Reelprep {

namespace {

const QString InstallHint = QStringLiteral(
    "Install ffmpeg (on Debian or Ubuntu: sudo apt-get install ffmpeg) and make sure it is on "
    "the PATH, then run again.");

// The file after the first "-i": the input whose failed reads ffmpeg reports by its name.
QString inputOf(const QStringList& arguments) {
    const qsizetype option = arguments.indexOf(QStringLiteral("-i"));
    return option >= 0 && option + 1 < arguments.size() ? arguments.at(option + 1) : QString();
}

bool programFound(const QString& program) {
    return program.contains(QLatin1Char('/')) ? QFileInfo::exists(program)
                                              : !QStandardPaths::findExecutable(program).isEmpty();
}

// A file named with a "/" that exists but cannot be executed gets only the system's reason, since
// installing ffmpeg would not help there.
QString startFailure(const QString& program, const QString& why) {
    if (!programFound(program)) {
        return QStringLiteral("ffmpeg could not be started (%1). %2").arg(why, InstallHint);
    }
    return QStringLiteral("ffmpeg could not be started: %1").arg(why);
}

// "signal 11, segmentation fault"
QString signalText(int signal) {
    const char* description = ::sigdescr_np(signal);
    if (description == nullptr || *description == '\0') {
        return QStringLiteral("signal %1").arg(signal);
    }
    QString text = QString::fromUtf8(description);
    text[0] = text[0].toLower();
    return QStringLiteral("signal %1, %2").arg(signal).arg(text);
}

// " at 1.2 s of 4.0 s", " at 1.2 s" while the input's length is unknown, or empty before the
// first progress line.
QString whereItEnded(std::optional<double> position, std::optional<double> duration) {
    if (!position) {
        return {};
    }
    const QString at = QStringLiteral(" at %1 s").arg(*position, 0, 'f', 1);
    return duration ? at + QStringLiteral(" of %1 s").arg(*duration, 0, 'f', 1) : at;
}

} // namespace

FfmpegProcess::FfmpegProcess(const FfmpegSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings) {
    m_killTimer.setSingleShot(true);
    connect(&m_killTimer, &QTimer::timeout, this, [this] {
        if (m_process) {
            m_process->kill();
        }
    });
    m_stallTimer.setSingleShot(true);
    connect(&m_stallTimer, &QTimer::timeout, this, [this] {
        m_stalled = true;
        terminate();
    });
}

FfmpegProcess::~FfmpegProcess() {
    // Disconnecting first keeps the wait below from calling back into an object that is being
    // destroyed.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(-1);
    }
}

void FfmpegProcess::start(const QStringList& arguments) {
    m_readFailure = InputReadFailure(inputOf(arguments));
    m_process = std::make_unique<QProcess>();
    endWithThisProcess(*m_process);
    // ffmpeg asks before overwriting and would wait for ever on a terminal; it gets no input,
    // and -nostdin keeps it from looking for keys there and from printing its banner.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    connect(m_process.get(), &QProcess::readyReadStandardError, this,
            &FfmpegProcess::onReadyReadStandardError);
    connect(m_process.get(), &QProcess::finished, this, &FfmpegProcess::onFinished);
    connect(m_process.get(), &QProcess::errorOccurred, this, &FfmpegProcess::onErrorOccurred);
    m_process->start(m_settings.ffmpegProgram, QStringList{QStringLiteral("-nostdin")} + arguments);
    watchForStall();
}

void FfmpegProcess::watchForStall() {
    // Starting a running timer begins its time anew. Once stalled it stays off, so late progress
    // lines during the stop cannot start a second round.
    if (m_settings.stallTimeout.count() > 0 && !m_stalled) {
        m_stallTimer.start(m_settings.stallTimeout);
    }
}

void FfmpegProcess::terminate() {
    if (m_process) {
        m_process->terminate();
        m_killTimer.start(m_settings.stopGracePeriod);
    }
}

void FfmpegProcess::killAndWait() {
    if (m_process) {
        m_process->kill();
        // onFinished() runs inside this wait and empties m_process; the QProcess itself survives
        // until the wait returns because release() defers its deletion.
        m_process->waitForFinished(-1);
    }
}

void FfmpegProcess::endEach(const std::vector<FfmpegProcess*>& processes, bool wait) {
    for (FfmpegProcess* process : processes) {
        if (wait) {
            process->killAndWait();
        } else {
            process->terminate();
        }
    }
}

// ffmpeg's own last word, when it had one, is what tells the user what went wrong.
QString FfmpegProcess::failureReason(int exitCode, QProcess::ExitStatus exitStatus) const {
    if (m_stalled) {
        return QStringLiteral("ffmpeg made no progress for %1 s and was stopped")
            .arg(double(m_settings.stallTimeout.count()) / 1000.0);
    }
    // A crash leaves ffmpeg no last word: only an error it gave before counts, and where in
    // the input it came tells a bad spot of the file from a fault of ffmpeg's.
    const bool crashed = exitStatus == QProcess::CrashExit;
    const QString how =
        crashed ? QStringLiteral("ffmpeg crashed (%1)").arg(signalText(exitCode)) +
                      whereItEnded(inInput(m_progress.position()), m_progress.duration())
                : QStringLiteral("ffmpeg exited with code %1").arg(exitCode);
    const QString lastError = crashed ? m_lastError.errorText() : m_lastError.text();
    return lastError.isEmpty() ? how : how + QStringLiteral(": ") + lastError;
}

void FfmpegProcess::onReadyReadStandardError() {
    if (m_process) {
        // The decoder keeps its state between reads, so a UTF-8 character split over two chunks
        // still comes out whole.
        const QString text = m_decoder.decode(m_process->readAllStandardError());
        readLines(m_splitter.feed(text));
    }
}

void FfmpegProcess::readLines(const QStringList& read) {
    if (read.isEmpty()) {
        return;
    }
    emit lines(read);
    for (const QString& line : read) {
        m_warnings.feed(line);
        m_readFailure.feed(line);
        m_lastError.feed(line);
        if (m_progress.feed(line)) {
            emit progress(m_progress.fraction().value_or(0.0));
        }
        showFrames();
        if (m_progress.takeAdvance()) {
            watchForStall();
        }
    }
}

void FfmpegProcess::showFrames() {
    const qint64 frames = m_progress.frames().value_or(0);
    if (frames > m_framesShown) {
        m_framesShown = frames;
        emit framesMade(frames);
    }
}

void FfmpegProcess::onFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    m_killTimer.stop();
    m_stallTimer.stop();
    // The last lines usually say why a conversion failed: read them all before judging.
    onReadyReadStandardError();
    readLines(m_splitter.finish());
    release();
    emit finished(exitCode, exitStatus);
}

// Only a failed start comes without finished(); every other error is followed by it.
void FfmpegProcess::onErrorOccurred(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) {
        return;
    }
    const QString reason =
        startFailure(m_settings.ffmpegProgram, m_process ? m_process->errorString() : QString());
    m_stallTimer.stop();
    release();
    emit failedToStart(reason);
}

// Called from the process's own signals: delete it once control is back in the event loop.
void FfmpegProcess::release() {
    if (m_process) {
        m_process->disconnect(this);
        m_process.release()->deleteLater();
    }
}

} // namespace Reelprep
