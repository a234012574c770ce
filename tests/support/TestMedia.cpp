#include "TestMedia.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace TestMedia {

namespace {

QJsonObject firstStream(const QString& path, const QString& type) {
    QByteArray output;
    const int code =
        runProgram(QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_streams"),
                    QStringLiteral("-of"), QStringLiteral("json"), path},
                   &output);
    if (code != 0) {
        return {};
    }
    const QJsonArray streams = QJsonDocument::fromJson(output).object().value("streams").toArray();
    for (const auto& stream : streams) {
        if (stream.toObject().value("codec_type").toString() == type) {
            return stream.toObject();
        }
    }
    return {};
}

QString moreFlashesKey(const ClipSpec& clipSpec) {
    QString key = QStringLiteral("v%1-%2").arg(clipSpec.fasterFrom).arg(clipSpec.fasterTo);
    for (const double second : clipSpec.moreFlashesAt) {
        key += QStringLiteral("m") + QString::number(second);
    }
    return key;
}

QString cacheKey(const ClipSpec& clipSpec) {
    const QString shape =
        QStringLiteral("b%1t%2i%3d%4c%5T%6")
            .arg(clipSpec.bFrames)
            .arg(clipSpec.timecode)
            .arg(clipSpec.interlaced)
            .arg(clipSpec.droppedFrames)
            .arg(clipSpec.channelLayout)
            .arg(QString::number(clipSpec.trimmedTo) + "f" +
                 QString::number(clipSpec.flashAndBeepAt) + clipSpec.solidColour +
                 clipSpec.creationTime + (clipSpec.hlg ? "hlg" : "") + moreFlashesKey(clipSpec) +
                 (clipSpec.telemetry ? "gpmd" : "") + "k" + QString::number(clipSpec.keyframeEvery))
            .replace(QLatin1Char(':'), QLatin1Char('.'));
    return shape + QStringLiteral("%1-%2-%3-%4-%5x%6-%7-%8-%9")
                       .arg(clipSpec.withAudio)
                       .arg(clipSpec.framesPerSecond)
                       .arg(clipSpec.seconds)
                       .arg(clipSpec.indexFirst)
                       .arg(clipSpec.width)
                       .arg(clipSpec.height)
                       .arg(clipSpec.pixelFormat, clipSpec.audioCodec,
                            clipSpec.exactRate + clipSpec.videoCodec + clipSpec.container +
                                QString::number(clipSpec.audioTracks) + "r" +
                                QString::number(clipSpec.rotation))
                       .replace(QLatin1Char('/'), QLatin1Char('_'));
}

QString rateOf(const ClipSpec& clipSpec) {
    return clipSpec.exactRate.isEmpty() ? QString::number(clipSpec.framesPerSecond)
                                        : clipSpec.exactRate;
}

bool hasFasterPart(const ClipSpec& clipSpec) {
    return clipSpec.fasterTo > clipSpec.fasterFrom;
}

// The rate the picture is made at: twice the clip's where it has a faster part.
QString sourceRateOf(const ClipSpec& clipSpec) {
    return hasFasterPart(clipSpec) ? QStringLiteral("2*") + rateOf(clipSpec) : rateOf(clipSpec);
}

// "between(t,0.6,0.65)+between(t,1.2,1.25)": true within `length` after each flash.
QString flashTimes(const ClipSpec& clipSpec, const QString& time, double length) {
    QStringList windows;
    for (const double second : QList<double>{clipSpec.flashAndBeepAt} + clipSpec.moreFlashesAt) {
        windows << QStringLiteral("between(%1,%2,%2+%3)").arg(time).arg(second).arg(length);
    }
    return windows.join(QLatin1Char('+'));
}

QString videoSource(const ClipSpec& clipSpec) {
    const QString size = QStringLiteral("size=%1x%2:rate=%3:duration=%4")
                             .arg(clipSpec.width)
                             .arg(clipSpec.height)
                             .arg(sourceRateOf(clipSpec))
                             .arg(clipSpec.seconds);
    if (!clipSpec.solidColour.isEmpty()) {
        return QStringLiteral("color=c=%1:%2").arg(clipSpec.solidColour, size);
    }
    if (clipSpec.flashAndBeepAt <= 0.0) {
        return QStringLiteral("testsrc=") + size;
    }
    // One frame white: the first at or after the flash's second (less than a frame of 50 fps).
    return QStringLiteral("color=black:%1,geq=lum='if(%2,235,16)':cb=128:cr=128")
        .arg(size, flashTimes(clipSpec, QStringLiteral("T"), 0.02));
}

QString audioSource(const ClipSpec& clipSpec, int track) {
    if (clipSpec.flashAndBeepAt <= 0.0) {
        return QStringLiteral("sine=frequency=%1:sample_rate=48000:duration=%2")
            .arg(440 * (track + 1))
            .arg(clipSpec.seconds);
    }
    return QStringLiteral("aevalsrc='if(%1,sin(2*PI*1000*t),0)':s=48000:d=%2")
        .arg(flashTimes(clipSpec, QStringLiteral("t"), 0.05))
        .arg(clipSpec.seconds);
}

QStringList videoFilters(const ClipSpec& clipSpec) {
    QStringList filters;
    if (clipSpec.droppedFrames) {
        filters << QStringLiteral("select='not(eq(mod(n\\,7)\\,3))'");
    }
    if (hasFasterPart(clipSpec)) {
        filters << QStringLiteral("select='between(t\\,%1\\,%2)+not(mod(n\\,2))'")
                       .arg(clipSpec.fasterFrom)
                       .arg(clipSpec.fasterTo);
    }
    if (clipSpec.interlaced) {
        filters << QStringLiteral("setfield=tff");
    }
    if (!clipSpec.solidColour.isEmpty()) {
        filters << QStringLiteral("scale=out_color_matrix=bt709:out_range=tv");
    }
    return filters;
}

QStringList videoArguments(const ClipSpec& clipSpec) {
    QStringList arguments = {"-c:v", clipSpec.videoCodec, "-pix_fmt", clipSpec.pixelFormat};
    if (clipSpec.videoCodec.startsWith(QStringLiteral("libx26"))) {
        arguments << "-preset"
                  << "ultrafast";
    }
    if (const QStringList filters = videoFilters(clipSpec); !filters.isEmpty()) {
        arguments << "-vf" << filters.join(QLatin1Char(','));
    }
    if (clipSpec.droppedFrames || hasFasterPart(clipSpec)) {
        // The remaining frames keep their times: the gaps stay in the file.
        arguments << "-fps_mode"
                  << "vfr";
    }
    if (clipSpec.bFrames > 0) {
        arguments << "-bf" << QString::number(clipSpec.bFrames);
    }
    if (clipSpec.keyframeEvery > 0) {
        const QString every = QString::number(clipSpec.keyframeEvery);
        arguments << "-g" << every << "-keyint_min" << every << "-sc_threshold"
                  << "0";
    }
    if (clipSpec.interlaced) {
        arguments << "-flags"
                  << "+ildct+ilme";
    }
    if (!clipSpec.timecode.isEmpty()) {
        arguments << "-timecode" << clipSpec.timecode;
    }
    if (clipSpec.hlg) {
        arguments << "-color_primaries"
                  << "bt2020"
                  << "-color_trc"
                  << "arib-std-b67"
                  << "-colorspace"
                  << "bt2020nc";
    }
    if (!clipSpec.creationTime.isEmpty()) {
        arguments << "-metadata" << QStringLiteral("creation_time=") + clipSpec.creationTime;
    }
    if (!clipSpec.solidColour.isEmpty()) {
        arguments << "-colorspace"
                  << "bt709"
                  << "-color_primaries"
                  << "bt709"
                  << "-color_trc"
                  << "bt709";
    }
    return arguments;
}

} // namespace

QHash<QString, QJsonObject> mediaInfoTracks(const QString& path) {
    QByteArray json;
    runProgram(QStringLiteral("mediainfo"), {QStringLiteral("--Output=JSON"), path}, &json);
    const QJsonArray tracks =
        QJsonDocument::fromJson(json).object().value("media").toObject().value("track").toArray();
    QHash<QString, QJsonObject> byType;
    for (const auto& track : tracks) {
        const QString type = track.toObject().value("@type").toString();
        if (!byType.contains(type)) {
            byType.insert(type, track.toObject());
        }
    }
    return byType;
}

int runProgram(const QString& program, const QStringList& arguments, QByteArray* output) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        return -1;
    }
    if (output) {
        *output = process.readAllStandardOutput();
    }
    if (process.exitStatus() != QProcess::NormalExit) {
        return -1;
    }
    if (process.exitCode() != 0) {
        qWarning().noquote() << program << "failed:" << process.readAllStandardError();
    }
    return process.exitCode();
}

namespace {

// ffmpeg sets a turn only on a stream it copies: the clip is made upright, then copied turned.
bool makeTurnedClip(const QString& path, const ClipSpec& clipSpec) {
    ClipSpec upright = clipSpec;
    upright.rotation = 0;
    const QString plain = path + QStringLiteral(".upright.") + clipSpec.container;
    const bool made =
        makeClip(plain, upright) &&
        runProgram(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-i", plain, "-c", "copy", "-metadata:s:v:0",
                    QStringLiteral("rotate=%1").arg(clipSpec.rotation), "-y", path}) == 0;
    QFile::remove(plain);
    return made;
}

// Made whole, then cut with its streams copied.
bool makeTrimmedClip(const QString& path, const ClipSpec& clipSpec) {
    ClipSpec whole = clipSpec;
    whole.trimmedTo = 0.0;
    const QString original = path + QStringLiteral(".whole.") + clipSpec.container;
    const bool made = makeClip(original, whole) &&
                      runProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-i", original, "-t",
                                                            QString::number(clipSpec.trimmedTo),
                                                            "-c", "copy", "-y", path}) == 0;
    QFile::remove(original);
    return made;
}

// The first sample entry of a timecode track renamed; false where none is found.
bool renameTimecodeTrackToTelemetry(const QString& path) {
    QByteArray bytes = contents(path);
    // A sample description box: its size and "stsd", version and flags, the entry count, then
    // the first entry's size and its kind.
    constexpr qsizetype KindAfterName = 16;
    for (qsizetype at = bytes.indexOf("stsd"); at >= 0; at = bytes.indexOf("stsd", at + 4)) {
        if (bytes.mid(at + KindAfterName, 4) == "tmcd") {
            bytes.replace(at + KindAfterName, 4, "gpmd");
            return writeFile(path, bytes);
        }
    }
    return false;
}

bool makeTelemetryClip(const QString& path, const ClipSpec& clipSpec) {
    ClipSpec withTimecode = clipSpec;
    withTimecode.telemetry = false;
    if (withTimecode.timecode.isEmpty()) {
        withTimecode.timecode = QStringLiteral("01:00:00:00");
    }
    return makeClip(path, withTimecode) && renameTimecodeTrackToTelemetry(path);
}

} // namespace

bool makeClip(const QString& path, const ClipSpec& clipSpec) {
    if (clipSpec.telemetry) {
        return makeTelemetryClip(path, clipSpec);
    }
    if (clipSpec.trimmedTo > 0.0) {
        return makeTrimmedClip(path, clipSpec);
    }
    if (clipSpec.rotation != 0) {
        return makeTurnedClip(path, clipSpec);
    }
    const QString duration = QString::number(clipSpec.seconds);
    QStringList arguments = {"-v", "error", "-f", "lavfi", "-i", videoSource(clipSpec)};
    const int tracks = clipSpec.withAudio ? clipSpec.audioTracks : 0;
    for (int track = 0; track < tracks; ++track) {
        QString sine = audioSource(clipSpec, track);
        if (!clipSpec.channelLayout.isEmpty()) {
            sine += QStringLiteral(",aformat=channel_layouts=") + clipSpec.channelLayout;
        }
        arguments << "-f"
                  << "lavfi"
                  << "-i" << sine;
    }
    if (tracks > 1) {
        arguments << "-map"
                  << "0:v";
        for (int track = 1; track <= tracks; ++track) {
            arguments << "-map" << QStringLiteral("%1:a").arg(track);
        }
    }
    if (tracks > 0) {
        arguments << "-c:a" << clipSpec.audioCodec;
    }
    arguments << videoArguments(clipSpec);
    if (clipSpec.videoCodec == QStringLiteral("libx265")) {
        arguments << "-x265-params"
                  << "log-level=error";
    }
    if (clipSpec.indexFirst) {
        arguments << "-movflags"
                  << "+faststart";
    }
    arguments << "-y" << path;
    return runProgram(QStringLiteral("ffmpeg"), arguments) == 0;
}

namespace {

// "01:00:00:00" moved on by whole seconds.
QString timecodeAfter(const QString& start, double seconds, int framesPerSecond) {
    const QStringList fields = start.split(QLatin1Char(':'));
    qint64 frames = ((fields.value(0).toLongLong() * 60 + fields.value(1).toLongLong()) * 60 +
                     fields.value(2).toLongLong()) *
                        framesPerSecond +
                    fields.value(3).toLongLong() + qRound64(seconds * framesPerSecond);
    const qint64 frame = frames % framesPerSecond;
    frames /= framesPerSecond;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(frames / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(frames / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(frames % 60, 2, 10, QLatin1Char('0'))
        .arg(frame, 2, 10, QLatin1Char('0'));
}

} // namespace

QStringList splitAt(const QString& clip, const QList<double>& seconds, const QString& stemPath,
                    const ClipSpec& clipSpec) {
    const QFileInfo stem(stemPath);
    QStringList parts;
    QList<double> starts{0.0};
    starts << seconds;
    for (qsizetype index = 0; index < starts.size(); ++index) {
        const QString part = stem.path() + QLatin1Char('/') + stem.completeBaseName() +
                             QString::number(index + 1) + QLatin1Char('.') + stem.suffix();
        QStringList arguments{"-v", "error", "-ss", QString::number(starts.at(index)), "-i", clip};
        if (index + 1 < starts.size()) {
            arguments << "-t" << QString::number(starts.at(index + 1) - starts.at(index));
        }
        arguments << "-map"
                  << "0:v"
                  << "-map"
                  << "0:a?"
                  << "-c"
                  << "copy";
        if (!clipSpec.timecode.isEmpty()) {
            arguments << "-timecode"
                      << timecodeAfter(clipSpec.timecode, starts.at(index),
                                       clipSpec.framesPerSecond);
        } else {
            // The clip's own timecode would otherwise be copied into every part.
            arguments << "-write_tmcd"
                      << "0";
        }
        if (!clipSpec.creationTime.isEmpty()) {
            const QDateTime recorded = QDateTime::fromString(clipSpec.creationTime, Qt::ISODate);
            arguments
                << "-metadata"
                << QStringLiteral("creation_time=") +
                       recorded.addMSecs(qRound64(starts.at(index) * 1000.0)).toString(Qt::ISODate);
        }
        // Named as cameras name them (.LRV, .MTS), which tells ffmpeg no container.
        arguments << "-f" << (clipSpec.container == QStringLiteral("mov") ? "mov" : "mp4") << "-y"
                  << part;
        if (runProgram(QStringLiteral("ffmpeg"), arguments) != 0) {
            return {};
        }
        parts << part;
    }
    return parts;
}

bool copyClip(const QString& path, const ClipSpec& clipSpec) {
    static QTemporaryDir cache;
    static QHash<QString, QString> made;
    const QString key = cacheKey(clipSpec);
    if (!made.contains(key)) {
        const QString original = cache.filePath(key + QLatin1Char('.') + clipSpec.container);
        if (!makeClip(original, clipSpec)) {
            return false;
        }
        made.insert(key, original);
    }
    return QFile::copy(made.value(key), path);
}

QJsonObject formatTags(const QString& path) {
    QByteArray json;
    runProgram(QStringLiteral("ffprobe"),
               {"-v", "error", "-show_entries", "format_tags", "-of", "json", path}, &json);
    return QJsonDocument::fromJson(json)
        .object()
        .value("format")
        .toObject()
        .value("tags")
        .toObject();
}

QString middleColour(const QString& path) {
    QByteArray pixel;
    TestMedia::runProgram(QStringLiteral("ffmpeg"),
                          {"-v", "error", "-i", path, "-frames:v", "1", "-vf",
                           "crop=iw/4:ih/4:iw*3/8:ih*3/8,scale=1:1:flags=area,format=rgb24", "-f",
                           "rawvideo", "-"},
                          &pixel);
    if (pixel.size() != 3) {
        return {};
    }
    return QStringLiteral("%1,%2,%3")
        .arg(quint8(pixel.at(0)))
        .arg(quint8(pixel.at(1)))
        .arg(quint8(pixel.at(2)));
}

FlashAndBeep flashAndBeep(const QString& path) {
    const QList<FlashAndBeep> found = flashesAndBeeps(path);
    return found.isEmpty() ? FlashAndBeep{} : found.first();
}

QList<FlashAndBeep> flashesAndBeeps(const QString& path) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-nostats", "-i", path, "-vf", "blackdetect=d=0.01:pix_th=0.2",
                  "-af", "silencedetect=n=-40dB:d=0.02", "-f", "null", "-"});
    QList<FlashAndBeep> found;
    if (!ffmpeg.waitForFinished(120000)) {
        return found;
    }
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    static const QRegularExpression BlackEnd(QStringLiteral("black_end:([0-9.]+)"));
    static const QRegularExpression SilenceEnd(QStringLiteral("silence_end: ([0-9.]+)"));
    auto flashes = BlackEnd.globalMatch(log);
    auto beeps = SilenceEnd.globalMatch(log);
    while (flashes.hasNext() || beeps.hasNext()) {
        FlashAndBeep pair;
        if (flashes.hasNext()) {
            pair.flash = flashes.next().captured(1).toDouble();
        }
        if (beeps.hasNext()) {
            pair.beep = beeps.next().captured(1).toDouble();
        }
        found << pair;
    }
    return found;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray blueLut() {
    QByteArray cube = "TITLE \"blue\"\n# every colour to blue\nLUT_3D_SIZE 2\n";
    for (int row = 0; row < 8; ++row) {
        cube += "0.0 0.0 1.0\n";
    }
    return cube;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

bool overwrite(const QString& path, qint64 offset, qint64 length, char byte) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) &&
           file.write(QByteArray(length, byte)) == length;
}

} // namespace

// The middle half of the frame's one slice, zeroed: its length and header stay whole, so the
// decoder finds the slice, fails on the zeros and conceals what it cannot decode of it.
bool damageMiddle(const QString& path) {
    QByteArray output;
    if (runProgram(QStringLiteral("ffprobe"),
                   {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos,size",
                    "-of", "json", path},
                   &output) != 0) {
        return false;
    }
    const qint64 middle = QFileInfo(path).size() / 2;
    for (const auto& packet : QJsonDocument::fromJson(output).object().value("packets").toArray()) {
        const qint64 position = packet.toObject().value("pos").toString().toLongLong();
        const qint64 size = packet.toObject().value("size").toString().toLongLong();
        if (position <= middle && middle < position + size) {
            return overwrite(path, position + size / 4, size / 2, '\0');
        }
    }
    return false;
}

bool damageFramesInMiddle(const QString& path) {
    return overwrite(path, QFileInfo(path).size() / 2, 2000, '\x5a');
}

bool cutOffHalf(const QString& path) {
    return QFile::resize(path, QFileInfo(path).size() / 2);
}

QStringList partialFiles(const QString& folder) {
    QStringList found;
    QDirIterator files(folder, {QStringLiteral("*reelprep-partial*")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        found << files.next();
    }
    return found;
}

QJsonObject videoStream(const QString& path) {
    return firstStream(path, QStringLiteral("video"));
}

QJsonObject audioStream(const QString& path) {
    return firstStream(path, QStringLiteral("audio"));
}

} // namespace TestMedia
