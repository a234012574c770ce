#pragma once

#include "FrameHashes.h"
#include "ffmpeg/FfmpegProcess.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace Reelprep {

// One ffmpeg that decodes a whole file: every stream to nothing (to find damage anywhere), and
// the pictures of its first video stream into per-frame hashes (FrameHashes), or either alone.
// Runs as any ffmpeg of a run (FfmpegProcess): its standard error drained, stopped as a stall
// when it makes no progress. Lives on the runner's thread; never blocks. Reports once through
// finished, also when ffmpeg cannot be started; deleting it kills its ffmpeg.
class FrameDecode : public QObject {
    Q_OBJECT

public:
    struct Request {
        // ffmpeg's words for the file: "-i PATH", or a joined recording's
        // (JoinedInput::arguments).
        QStringList input;
        bool everyStream = true; // decode every stream to the end
        bool hashPictures = false;
        QString hashMuxer = FrameHashes::muxer(false); // see FrameHashes::muxer
    };
    struct Result {
        QString failure; // ffmpeg could not decode the file to its end, or start; empty if it did
        int errorCount = 0; // the lines ffmpeg reported errors in while decoding
        QString firstError;
        QByteArray hashes; // the hashes as the muxer wrote them, when asked for
    };

    // `settings` must outlive the decode.
    explicit FrameDecode(const FfmpegSettings& settings, QObject* parent = nullptr);
    void start(const Request& request);

signals:
    void finished(const Reelprep::FrameDecode::Result& result);

private:
    void onLines(const QStringList& lines);
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onFailedToStart(const QString& reason);

    FfmpegProcess m_ffmpeg;
    QTemporaryFile m_hashFile;
    Result m_result;
    bool m_hashesAsked = false;
};

} // namespace Reelprep
