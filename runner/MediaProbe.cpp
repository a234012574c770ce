#include "MediaProbe.h"

#include "ChildProcessTie.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace Reelprep {

namespace {

constexpr int PollMilliseconds = 25;

const QStringList ProbeOptions = {
    QStringLiteral("-v"),
    QStringLiteral("error"),
    QStringLiteral("-show_entries"),
    QStringLiteral("format=duration,size:stream=codec_type,width,height,r_frame_rate,"
                   "avg_frame_rate,sample_rate,channels"),
    QStringLiteral("-of"),
    QStringLiteral("json"),
};

// ffmpeg takes r_frame_rate for the encoder unless it is absurd (some files claim
// 90000 fps), when the average is the better guess.
FrameRate videoFrameRate(const QJsonObject& stream) {
    const FrameRate real = FrameRate::parse(stream.value(u"r_frame_rate").toString());
    const FrameRate average = FrameRate::parse(stream.value(u"avg_frame_rate").toString());
    constexpr double Absurd = 210.0;
    return real.isKnown() && real.value() <= Absurd ? real : average;
}

void readStream(const QJsonObject& stream, MediaInfo& info) {
    const QString type = stream.value(u"codec_type").toString();
    if (type == u"video" && !info.hasVideo) {
        info.hasVideo = true;
        info.width = stream.value(u"width").toInt();
        info.height = stream.value(u"height").toInt();
        info.frameRate = videoFrameRate(stream);
    } else if (type == u"audio" && !info.hasAudio) {
        info.hasAudio = true;
        info.audioSampleRate = stream.value(u"sample_rate").toString().toInt();
        info.audioChannels = stream.value(u"channels").toInt();
    }
}

// The last line ffprobe wrote to its standard error, which says why it could not read.
QString lastLine(const QByteArray& text) {
    const QList<QByteArray> lines = text.trimmed().split('\n');
    return QString::fromUtf8(lines.last()).trimmed();
}

} // namespace

MediaProbe::MediaProbe(QString program, std::chrono::milliseconds timeout,
                       std::function<bool()> cancelled)
    : m_program(std::move(program)), m_timeout(timeout), m_cancelled(std::move(cancelled)) {}

MediaProbe::Result MediaProbe::probe(const QString& path) const {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    endWithThisProcess(process);
    // "file:" keeps a name such as "a:b.mp4" from being read as a protocol.
    process.start(m_program, ProbeOptions + QStringList{QStringLiteral("file:") + path});
    if (!process.waitForStarted()) {
        return {Status::NotInstalled, {}};
    }
    const QDeadlineTimer deadline(m_timeout);
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(PollMilliseconds)) {
        const bool cancelled = m_cancelled && m_cancelled();
        if (cancelled || deadline.hasExpired()) {
            process.kill();
            process.waitForFinished();
            return {cancelled ? Status::Cancelled : Status::TimedOut, {}};
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        MediaInfo unreadable;
        unreadable.problem = lastLine(process.readAllStandardError());
        return {Status::Answered, unreadable};
    }
    return {Status::Answered, parse(process.readAllStandardOutput())};
}

MediaInfo MediaProbe::parse(const QByteArray& json) {
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    MediaInfo info;
    const QJsonObject format = root.value(u"format").toObject();
    info.readable = !format.isEmpty();
    info.durationSeconds = format.value(u"duration").toString().toDouble();
    info.sizeBytes = format.value(u"size").toString().toLongLong();
    for (const auto& stream : root.value(u"streams").toArray()) {
        readStream(stream.toObject(), info);
    }
    return info;
}

} // namespace Reelprep
