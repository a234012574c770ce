/*
 * Asks ffprobe for the first video stream's properties and packet sizes in one run, then gathers
 * the printed lines into a WrittenVideo.
 */
#include "WrittenVideo.h"

#include <QByteArray>
#include <QList>
#include <QProcess>

WrittenVideo writtenVideo(const QString& path) {
    QProcess ffprobe;
    ffprobe.setStandardInputFile(QProcess::nullDevice());
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-select_streams", "v:0", "-show_entries",
                   "stream=width,height,codec_tag_string,profile:packet=size", "-of",
                   "default=noprint_wrappers=1", path});
    // Waits without a time limit; waitForFinished also returns false when ffprobe could not be
    // started.
    if (!ffprobe.waitForFinished(-1) || ffprobe.exitCode() != 0) {
        qFatal("ffprobe could not read %s", qPrintable(path));
    }
    WrittenVideo video;
    // One "key=value" line per packet size, then the stream's entries.
    for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
        // The empty piece after the last line break has no "=", so it matches no key and is
        // skipped.
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "size") {
            // Packet sizes add up: lines of 100 and 250 give 350.
            video.bytes += value.toLongLong();
        } else if (key == "width") {
            video.width = value.toInt();
        } else if (key == "height") {
            video.height = value.toInt();
        } else if (key == "codec_tag_string") {
            video.tag = QString::fromLatin1(value);
        } else if (key == "profile") {
            video.profile = QString::fromLatin1(value);
        }
    }
    return video;
}
