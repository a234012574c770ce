#include "CameraTags.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace Reelprep {

namespace {

// Outside text bound for the argument vector: "HH:MM:SS:FF" (";" or "." before the frames
// for drop-frame).
bool plainTimecode(const QString& timecode) {
    static const QRegularExpression Timecode(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d[:;.]\\d\\d$"));
    return Timecode.match(timecode).hasMatch();
}

// A camera's or lens's name as makers write them; anything else is not written.
QString plainName(const QString& name) {
    static const QRegularExpression Name(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9 .,/()+_-]{0,63}$"));
    return Name.match(name).hasMatch() ? name : QString();
}

// The same count told with another drop-frame mark is the same timecode.
QString countOf(const QString& timecode) {
    QString count = timecode;
    return count.replace(QLatin1Char(';'), QLatin1Char(':')).replace(QLatin1Char('.'), u':');
}

// A count the clip's rate can start at: frames below its rate, and drop-frame only at 29.97 or
// 59.94 fps (ffmpeg would write another time, or none). A rate the probe did not tell is not
// held against it.
bool fitsRate(const QString& timecode, const FrameRate& rate) {
    if (!rate.isKnown()) {
        return true;
    }
    const int nominal = qRound(rate.value());
    const bool dropFrame = timecode.contains(QLatin1Char(';'));
    const bool ntsc = nominal % 30 == 0 && qAbs(rate.value() * 1.001 - nominal) < 0.01;
    return timecode.right(2).toInt() < nominal && (!dropFrame || ntsc);
}

// The sidecar's count at the clip's rate: a 50p or 59.94p clip whose count runs at 25 or 30
// starts at twice its frames.
QString atClipRate(const CameraSidecar& sidecar, const FrameRate& rate) {
    if (!rate.isKnown() || sidecar.timecodeFps <= 0 ||
        qRound(rate.value()) != 2 * sidecar.timecodeFps) {
        return sidecar.timecode;
    }
    const int frames = sidecar.timecode.right(2).toInt() * 2;
    return sidecar.timecode.chopped(2) + QStringLiteral("%1").arg(frames, 2, 10, QLatin1Char('0'));
}

// The sidecar's timecode where the stream has none and the clip's rate can start at it.
QString sidecarTimecode(const MediaInfo& input, const CameraSidecar& sidecar) {
    const QString timecode = atClipRate(sidecar, input.frameRate);
    return input.timecode.isEmpty() && sidecar.problem.isEmpty() &&
                   fitsRate(timecode, input.frameRate)
               ? timecode
               : QString();
}

QString unfitNote(const MediaInfo& input, const CameraSidecar& sidecar) {
    if (!input.timecode.isEmpty() || sidecar.timecode.isEmpty() ||
        fitsRate(atClipRate(sidecar, input.frameRate), input.frameRate)) {
        return {};
    }
    return QStringLiteral("Note: the camera's sidecar (%1) starts the clip at timecode %2, which "
                          "a clip at %3 fps cannot start at; no timecode is written from it.")
        .arg(QFileInfo(sidecar.path).fileName(), sidecar.timecode, input.frameRate.text());
}

bool isMpeg1(const Job& job) {
    return job.format->writtenCodec == QStringLiteral("mpeg1video");
}

// MPEG-1 keeps a start timecode only in its GOP headers, which ffmpeg starts at 00:00:00:00
// unless told. The other formats that keep one carry the stream's by themselves; the
// sidecar's is given where the stream has none.
QStringList timecodeArguments(const Job& job, const MediaInfo& input,
                              const CameraSidecar& sidecar) {
    const QString timecode = CameraTags::startTimecode(input, sidecar);
    if (!plainTimecode(timecode) || !keeps(job.format->keeps, Keeps::Timecode)) {
        return {};
    }
    if (isMpeg1(job)) {
        return {QStringLiteral("-gop_timecode"), timecode};
    }
    return input.timecode.isEmpty() ? QStringList{QStringLiteral("-timecode"), timecode}
                                    : QStringList{};
}

QString disagreementNote(const MediaInfo& input, const CameraSidecar& sidecar) {
    const QString said = atClipRate(sidecar, input.frameRate);
    if (input.timecode.isEmpty() || said.isEmpty() || countOf(input.timecode) == countOf(said)) {
        return {};
    }
    return QStringLiteral("Note: the clip's stream starts at timecode %1 and its camera's "
                          "sidecar (%2) says %3; the output keeps the stream's.")
        .arg(input.timecode, QFileInfo(sidecar.path).fileName(), said);
}

QString rateText(double fps) {
    return QString::number(fps, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString slowMotionNote(const CameraSidecar& sidecar) {
    if (!sidecar.slowMotion()) {
        return {};
    }
    return QStringLiteral("Note: this clip is slow motion: the camera recorded it at %1 fps to "
                          "play at %2 fps (%3 times slower); the output plays it as the clip "
                          "does.")
        .arg(rateText(sidecar.captureFps), rateText(sidecar.formatFps),
             rateText(sidecar.captureFps / sidecar.formatFps));
}

// ffmpeg's names of the logarithmic transfers a stream can be tagged with.
bool logTransfer(const QString& transfer) {
    return transfer == QStringLiteral("log100") || transfer == QStringLiteral("log316") ||
           transfer == QStringLiteral("log") || transfer == QStringLiteral("log_sqrt");
}

QString logNote(const MediaInfo& input, const CameraSidecar& sidecar) {
    QString how;
    if (sidecar.logGamma()) {
        how = sidecar.gamut.isEmpty()
                  ? QStringLiteral("%1, as its camera's sidecar says").arg(sidecar.gamma)
                  : QStringLiteral("%1 in %2, as its camera's sidecar says")
                        .arg(sidecar.gamma, sidecar.gamut);
    } else if (logTransfer(input.colourTransfer)) {
        how = QStringLiteral("its stream is tagged with the log transfer %1")
                  .arg(input.colourTransfer);
    } else {
        return {};
    }
    return QStringLiteral("Note: this clip is log footage (%1): its picture looks flat and "
                          "grey until it is graded or given a LUT.")
        .arg(how);
}

QString problemNote(const CameraSidecar& sidecar) {
    return QStringLiteral("Note: the camera's sidecar \"%1\" %2; it is ignored.")
        .arg(sidecar.path, sidecar.problem);
}

void addMetadata(CameraTags& tags, const QString& key, const QString& value) {
    if (!value.isEmpty()) {
        tags.arguments << QStringLiteral("-metadata") << key + QLatin1Char('=') + value;
    }
}

// The camera's maker and model as the tags editors and MediaInfo read ("make", "model"); the
// lens where the container takes any tag.
void addCameraTags(CameraTags& tags, const Job& job, const CameraSidecar& sidecar) {
    CameraSidecar plain;
    plain.manufacturer = plainName(sidecar.manufacturer);
    plain.modelName = plainName(sidecar.modelName);
    if (keeps(job.format->keeps, Keeps::CameraModel)) {
        addMetadata(tags, QStringLiteral("make"), plain.manufacturer);
        addMetadata(tags, QStringLiteral("model"), plain.modelName);
    } else if (!plain.cameraName().isEmpty()) {
        tags.lost << CameraTags::Lost{QStringLiteral("camera"), plain.cameraName(),
                                      Keeps::CameraModel};
    }
    const QString lens = plainName(sidecar.lensModel);
    if (keeps(job.format->keeps, Keeps::LensModel)) {
        addMetadata(tags, QStringLiteral("lens_model"), lens);
    } else if (!lens.isEmpty()) {
        tags.lost << CameraTags::Lost{QStringLiteral("lens"), lens, Keeps::LensModel};
    }
}

} // namespace

QString CameraTags::startTimecode(const MediaInfo& input, const CameraSidecar& sidecar) {
    return input.timecode.isEmpty() ? sidecarTimecode(input, sidecar) : input.timecode;
}

CameraTags CameraTags::of(const Job& job, const MediaInfo& input, const CameraSidecar& sidecar) {
    CameraTags tags;
    if (!sidecar.problem.isEmpty()) {
        tags.notes << problemNote(sidecar);
    }
    tags.arguments = timecodeArguments(job, input, sidecar);
    if (const QString note = disagreementNote(input, sidecar);
        !note.isEmpty() && keeps(job.format->keeps, Keeps::Timecode)) {
        tags.notes << note;
    }
    addCameraTags(tags, job, sidecar);
    for (const QString& note :
         {unfitNote(input, sidecar), slowMotionNote(sidecar), logNote(input, sidecar)}) {
        if (!note.isEmpty()) {
            tags.notes << note;
        }
    }
    return tags;
}

} // namespace Reelprep
