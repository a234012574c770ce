#pragma once

#include "InputFile.h"
#include "MediaInfo.h"
#include "ffmpeg/FfmpegSettings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <deque>
#include <map>
#include <memory>

namespace Reelprep {

class MediaProbe;

// What a list shows of one clip besides its path.
struct ClipPreview {
    QString path;      // the recording's first part, as it was asked for
    QString facts;     // ClipFacts::line; empty when the clip cannot be read
    QString problem;   // why it cannot be read, or why no picture could be taken; empty if none
    QString thumbnail; // a JPEG of a frame about a tenth of the way in, in the cache; or empty
    // The facts are sent as soon as the clip is probed: its picture, or why there is none,
    // comes in a later preview of the same path.
    bool pictureToCome = false;
};

// How previews are made.
struct ClipPreviewSettings {
    FfmpegSettings ffmpeg; // takes the pictures
    QString ffprobeProgram = QStringLiteral("ffprobe");
    QString probeHelperProgram; // reelprep-probe; empty: an ffprobe per file
    QString cacheFolder;        // where pictures are kept; made when missing
    int probesAtOnce = 4;       // files with the prober at once
    int picturesAtOnce = 2;     // ffmpeg taking pictures at once
    int pictureWidth = 80;      // the largest picture, its shape kept
    int pictureHeight = 45;
    std::chrono::milliseconds probeTimeout{15000};
    std::chrono::milliseconds batchInterval{100}; // previews are sent at most this often
};

// Probes clips and takes a picture of each, a bounded number at a time, and sends what it
// found in batches: a clip's facts first, its picture once taken. A picture is kept in the cache
// under a name made of the clip's path, size and modification time, so a clip changed since gets a
// new one and an unchanged one is never taken again. Lives on a thread of its own (ClipPreviews);
// never blocks but when cancelAll() or the destructor kills a busy ffmpeg.
class ClipPreviewWorker : public QObject {
    Q_OBJECT

public:
    explicit ClipPreviewWorker(ClipPreviewSettings settings);
    ~ClipPreviewWorker() override;

    ClipPreviewWorker(const ClipPreviewWorker&) = delete;
    ClipPreviewWorker& operator=(const ClipPreviewWorker&) = delete;

    // Queues the recordings, after those asked for before.
    void preview(const QList<InputFile>& recordings);
    // Drops every clip not yet sent and ends its probe and ffmpeg; the batches sent after it
    // carry `generation`.
    void cancelAll(int generation);

    // The picture's name in the cache for a file as it is now; empty when it cannot be read.
    static QString pictureName(const QString& path);

signals:
    void previewed(const QList<Reelprep::ClipPreview>& batch, int generation);

private:
    struct Clip {
        InputFile recording;
        QList<MediaInfo> parts;
        qsizetype answered = 0;
        ClipPreview preview{}; // once its parts are probed
        QString cachedPicture{};
    };

    void probeNext();
    void onProbed(int id, qsizetype part, const MediaInfo& info);
    void describe(int id);
    void takeNextPictures();
    void takePicture(int id);
    void onPictureTaken(int id, const QString& partial, const QString& why);
    void finish(int id, ClipPreview preview);
    void send(ClipPreview preview);
    void sendBatch();
    MediaProbe& probe();

    ClipPreviewSettings m_settings;
    std::unique_ptr<MediaProbe> m_probe; // made on the worker's thread, at its first clip
    std::map<int, Clip> m_clips;         // by id, in the order asked
    std::deque<int> m_toProbe;
    std::deque<int> m_toPicture;
    int m_probing = 0;
    int m_picturing = 0;
    int m_nextId = 0;
    int m_generation = 0;
    QList<ClipPreview> m_batch;
    QTimer m_batchTimer{this};
    QObject m_pictureRuns{this}; // parent of the ffmpeg processes taking pictures
};

} // namespace Reelprep
