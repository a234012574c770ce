#include "ClipPreviewWorker.h"

#include "ClipFacts.h"
#include "MediaProbe.h"
#include "PartsAgreement.h"
#include "SonySidecar.h"
#include "ffmpeg/FfmpegProcess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Reelprep {

namespace {

QString probeFailure(const MediaProbe::Result& result) {
    switch (result.status) {
    case MediaProbe::Status::Answered:
        return result.info.problem.isEmpty() ? QStringLiteral("it cannot be read")
                                             : result.info.problem;
    case MediaProbe::Status::NotInstalled:
        return QStringLiteral("%1 could not be started").arg(result.prober);
    case MediaProbe::Status::TimedOut:
        return QStringLiteral("%1 took too long to read it").arg(result.prober);
    }
    return {};
}

// A tenth of the way in, where a clip has usually left its first, often black, frames.
QString pictureSecond(double durationSeconds) {
    return QString::number(std::max(durationSeconds, 0.0) / 10.0, 'f', 3);
}

} // namespace

ClipPreviewWorker::ClipPreviewWorker(ClipPreviewSettings settings)
    : m_settings(std::move(settings)) {
    qRegisterMetaType<QList<Reelprep::ClipPreview>>();
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(m_settings.batchInterval);
    connect(&m_batchTimer, &QTimer::timeout, this, &ClipPreviewWorker::sendBatch);
}

ClipPreviewWorker::~ClipPreviewWorker() = default;

void ClipPreviewWorker::preview(const QList<InputFile>& recordings) {
    for (const InputFile& recording : recordings) {
        const int id = m_nextId++;
        Clip clip{recording, {}, 0};
        clip.parts.resize(1 + recording.laterParts.size());
        m_clips.emplace(id, std::move(clip));
        m_toProbe.push_back(id);
    }
    probeNext();
}

void ClipPreviewWorker::cancelAll(int generation) {
    m_generation = generation;
    if (m_probe) {
        m_probe->cancelAll();
    }
    qDeleteAll(m_pictureRuns.children()); // each kills its ffmpeg
    m_clips.clear();
    m_toProbe.clear();
    m_toPicture.clear();
    m_probing = 0;
    m_picturing = 0;
    m_batch.clear();
    m_batchTimer.stop();
}

QString ClipPreviewWorker::pictureName(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(file.absoluteFilePath().toUtf8());
    hash.addData(QByteArray::number(file.size()));
    hash.addData(QByteArray::number(file.lastModified().toMSecsSinceEpoch()));
    return QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".jpg");
}

MediaProbe& ClipPreviewWorker::probe() {
    if (!m_probe) {
        m_probe = std::make_unique<MediaProbe>(m_settings.ffprobeProgram, m_settings.probeTimeout,
                                               m_settings.probeHelperProgram);
    }
    return *m_probe;
}

// Every part of a recording is probed, so that its length and size are the whole recording's.
void ClipPreviewWorker::probeNext() {
    while (m_probing < m_settings.probesAtOnce && !m_toProbe.empty()) {
        const int id = m_toProbe.front();
        m_toProbe.pop_front();
        const InputFile& recording = m_clips.at(id).recording;
        const QStringList parts = QStringList{recording.path} + recording.laterParts;
        m_probing += int(parts.size());
        for (qsizetype part = 0; part < parts.size(); ++part) {
            probe().start(parts.at(part), [this, id, part](const MediaProbe::Result& result) {
                MediaInfo info = result.info;
                if (result.status != MediaProbe::Status::Answered || !info.readable) {
                    info.readable = false;
                    info.problem = probeFailure(result);
                }
                onProbed(id, part, info);
            });
        }
    }
}

void ClipPreviewWorker::onProbed(int id, qsizetype part, const MediaInfo& info) {
    --m_probing;
    auto found = m_clips.find(id);
    if (found != m_clips.end()) {
        found->second.parts[part] = info;
        if (++found->second.answered == found->second.parts.size()) {
            describe(id);
        }
    }
    probeNext();
}

void ClipPreviewWorker::describe(int id) {
    Clip& clip = m_clips.at(id);
    ClipPreview& preview = clip.preview;
    preview.path = clip.recording.path;
    for (const MediaInfo& part : clip.parts) {
        if (!part.readable) {
            preview.problem = part.problem;
            finish(id, preview);
            return;
        }
    }
    const CameraSidecar sidecar = clip.recording.sidecar.isEmpty()
                                      ? CameraSidecar{}
                                      : SonySidecar::read(clip.recording.sidecar);
    preview.facts =
        ClipFacts::line(PartsAgreement::joinedInfo(clip.parts), clip.parts.size(), sidecar);
    if (!clip.parts.first().hasVideo) {
        preview.problem = QStringLiteral("it holds no video to show");
        finish(id, preview);
        return;
    }
    const QString name = pictureName(preview.path);
    const QString cached = name.isEmpty() ? QString() : m_settings.cacheFolder + u'/' + name;
    if (!cached.isEmpty() && QFileInfo(cached).size() > 0) {
        preview.thumbnail = cached;
        finish(id, preview);
        return;
    }
    clip.cachedPicture = cached;
    ClipPreview factsFirst = preview;
    factsFirst.pictureToCome = true;
    send(std::move(factsFirst));
    m_toPicture.push_back(id);
    takeNextPictures();
}

void ClipPreviewWorker::takeNextPictures() {
    while (m_picturing < m_settings.picturesAtOnce && !m_toPicture.empty()) {
        const int id = m_toPicture.front();
        m_toPicture.pop_front();
        ++m_picturing;
        takePicture(id);
    }
}

// ffmpeg writes a partial file of this process's own, renamed once whole, so a picture in the
// cache is never one cut short.
void ClipPreviewWorker::takePicture(int id) {
    const Clip& clip = m_clips.at(id);
    QDir().mkpath(m_settings.cacheFolder);
    const QString partial =
        clip.cachedPicture +
        QStringLiteral(".partial-%1-%2").arg(QCoreApplication::applicationPid()).arg(id);
    auto* ffmpeg = new FfmpegProcess(m_settings.ffmpeg, &m_pictureRuns);
    connect(ffmpeg, &FfmpegProcess::finished, this,
            [this, id, partial, ffmpeg](int exitCode, QProcess::ExitStatus exitStatus) {
                const bool written = exitCode == 0 && exitStatus == QProcess::NormalExit &&
                                     QFileInfo(partial).size() > 0;
                const QString why =
                    written ? QString() : ffmpeg->failureReason(exitCode, exitStatus);
                ffmpeg->deleteLater();
                onPictureTaken(id, partial, why);
            });
    connect(ffmpeg, &FfmpegProcess::failedToStart, this,
            [this, id, partial, ffmpeg](const QString& reason) {
                ffmpeg->deleteLater();
                onPictureTaken(id, partial, reason);
            });
    const QString scale = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease")
                              .arg(m_settings.pictureWidth)
                              .arg(m_settings.pictureHeight);
    // "file:" keeps a name such as "a:b.mp4" from being read as a protocol.
    ffmpeg->start({QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                   pictureSecond(PartsAgreement::joinedInfo(clip.parts).durationSeconds),
                   QStringLiteral("-i"), QStringLiteral("file:") + clip.recording.path,
                   QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"), scale,
                   QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-c:v"),
                   QStringLiteral("mjpeg"), QStringLiteral("-q:v"), QStringLiteral("5"),
                   QStringLiteral("file:") + partial});
}

void ClipPreviewWorker::onPictureTaken(int id, const QString& partial, const QString& why) {
    --m_picturing;
    auto found = m_clips.find(id);
    if (found != m_clips.end()) {
        const Clip& clip = found->second;
        ClipPreview preview = clip.preview;
        // Another window may have cached the same picture meanwhile: either copy will do.
        if (why.isEmpty() && (QFile::rename(partial, clip.cachedPicture) ||
                              QFileInfo(clip.cachedPicture).size() > 0)) {
            preview.thumbnail = clip.cachedPicture;
        } else {
            preview.problem = QStringLiteral("no picture could be taken: ") +
                              (why.isEmpty() ? QStringLiteral("the cache cannot be written") : why);
        }
        finish(id, preview);
    }
    QFile::remove(partial);
    takeNextPictures();
}

void ClipPreviewWorker::finish(int id, ClipPreview preview) {
    m_clips.erase(id);
    send(std::move(preview));
}

void ClipPreviewWorker::send(ClipPreview preview) {
    m_batch << std::move(preview);
    if (!m_batchTimer.isActive()) {
        m_batchTimer.start();
    }
}

void ClipPreviewWorker::sendBatch() {
    if (!m_batch.isEmpty()) {
        emit previewed(std::exchange(m_batch, {}), m_generation);
    }
}

} // namespace Reelprep
