#include "FrameDecode.h"

#include "ffmpeg/LastErrorLine.h"

#include <QDir>

namespace Reelprep {

FrameDecode::FrameDecode(const FfmpegSettings& settings, QObject* parent)
    : QObject(parent), m_ffmpeg(settings),
      m_hashFile(QDir(QDir::tempPath()).filePath(QStringLiteral("reelprep-XXXXXX.framemd5"))) {
    connect(&m_ffmpeg, &FfmpegProcess::lines, this, &FrameDecode::onLines);
    connect(&m_ffmpeg, &FfmpegProcess::finished, this, &FrameDecode::onFinished);
    connect(&m_ffmpeg, &FfmpegProcess::failedToStart, this, &FrameDecode::onFailedToStart);
}

void FrameDecode::start(const Request& request) {
    // "-stats" keeps the progress lines the stall watchdog reads; "-v error" leaves only errors
    // beside them.
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                          QStringLiteral("-stats")};
    arguments << request.input;
    if (request.everyStream) {
        arguments << QStringLiteral("-map") << QStringLiteral("0") << QStringLiteral("-f")
                  << QStringLiteral("null") << QStringLiteral("-");
    }
    m_hashesAsked = request.hashPictures;
    if (request.hashPictures) {
        if (!m_hashFile.open()) {
            onFailedToStart(QStringLiteral("no file for the frame hashes could be made in %1: %2")
                                .arg(QDir::tempPath(), m_hashFile.errorString()));
            return;
        }
        m_hashFile.close();
        arguments << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-f")
                  << request.hashMuxer << m_hashFile.fileName();
    }
    m_ffmpeg.start(arguments);
}

void FrameDecode::onLines(const QStringList& lines) {
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (LastErrorLine::isTelling(trimmed) && m_result.errorCount++ == 0) {
            m_result.firstError = trimmed;
        }
    }
}

void FrameDecode::onFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    if (exitStatus != QProcess::NormalExit || exitCode != 0) {
        m_result.failure = m_ffmpeg.failureReason(exitCode, exitStatus);
    } else if (m_hashesAsked && m_hashFile.open()) {
        m_result.hashes = m_hashFile.readAll();
        m_hashFile.close();
    }
    emit finished(m_result);
}

void FrameDecode::onFailedToStart(const QString& reason) {
    m_result.failure = reason;
    emit finished(m_result);
}

} // namespace Reelprep
