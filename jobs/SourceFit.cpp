#include "SourceFit.h"

#include "JobTable.h"
#include "OutputFormat.h"
#include "VideoOption.h"

#include <QRegularExpression>
#include <algorithm>

namespace Reelprep {

namespace {

bool isPcm24(const QString& codec) {
    return codec.startsWith(QStringLiteral("pcm_s24"));
}

// AVI has no edit list: a copied stream with B-frames shows its first picture a few frames
// after its sound begins, so the sound is started that much later too (silence before it).
QString syncedToCopiedPicture(const Job& job, const MediaInfo& input, const QString& option) {
    if (!job.keepsAudio || !input.hasAudio || input.decodeDelaySeconds <= 0.0 ||
        !job.format->copiesStream() || !job.format->inAvi()) {
        return option;
    }
    return option + QStringLiteral(" -af adelay=%1:all=1")
                        .arg(QString::number(input.decodeDelaySeconds * 1000.0, 'f', 3));
}

// The camera's recording date, as editors sort by it: AVI calls it "date" (ICRD), the others
// creation_time. The tag is outside text and goes into the argument vector: only the plain
// form ffmpeg writes is taken ("2024-05-01T10:20:30.000000Z").
QString recordingDateOption(const Job& job, const MediaInfo& input) {
    static const QRegularExpression Plain(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{1,9})?Z$"));
    if (!keeps(job.format->keeps, Keeps::RecordingDate) ||
        !Plain.match(input.creationTime).hasMatch()) {
        return {};
    }
    return QStringLiteral(" -metadata %1=%2")
        .arg(job.format->inAvi() ? QStringLiteral("date") : QStringLiteral("creation_time"),
             input.creationTime);
}

// MPEG-1 keeps a start timecode only in its GOP headers, which ffmpeg starts at 00:00:00:00
// unless told. The tag is outside text bound for the argument vector: only "HH:MM:SS:FF" (";"
// or "." before the frames for drop-frame) is taken.
QString gopTimecodeOption(const Job& job, const MediaInfo& input) {
    static const QRegularExpression Timecode(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d[:;.]\\d\\d$"));
    if (job.format->writtenCodec != QStringLiteral("mpeg1video") ||
        !Timecode.match(input.timecode).hasMatch()) {
        return {};
    }
    return QStringLiteral(" -gop_timecode ") + input.timecode;
}

QString fittedAudioOption(const Job& job, const MediaInfo& input) {
    const bool keeps24Bits =
        job.keepsAudio && job.format->audio == AudioCodec::PcmAsSource && isPcm24(input.audioCodec);
    return syncedToCopiedPicture(job, input, keeps24Bits ? Pcm24Option : job.audioOption);
}

bool fromMatroska(const MediaInfo& input) {
    return input.container.contains(QStringLiteral("matroska"));
}

// A stream copied into AVI from Matroska: H.264 must be turned into the start-code form AVI
// holds, which ffmpeg does not do by itself there; HEVC comes out unreadable whatever is done.
QString copyRefusal(const Job& job, const MediaInfo& input) {
    if (!job.format->copiesStream() || !job.format->inAvi() || !fromMatroska(input) ||
        input.videoCodec != QStringLiteral("hevc")) {
        return {};
    }
    return QStringLiteral("an AVI cannot hold HEVC video from a Matroska file readably; an HQ "
                          "format (dnxhr, prores or ffv1) keeps this clip");
}

bool decodable(const AudioTrack& track) {
    return !track.codec.isEmpty() && track.codec != QStringLiteral("none") &&
           !track.codec.startsWith(QStringLiteral("unknown"));
}

bool mapsTracks(const Job& job, const MediaInfo& input) {
    return job.keepsAudio && input.audioTracks.size() > 1;
}

// Several audio tracks (a second microphone on track 2): each one ffmpeg can decode is mapped
// in order, one by one, since "-map 0:a?" fails the whole job on one it cannot; data and
// subtitle streams stay out. One track or none keeps ffmpeg's own choice, as ever.
QString trackMaps(const Job& job, const MediaInfo& input) {
    if (!mapsTracks(job, input)) {
        return {};
    }
    QString maps = QStringLiteral(" -map 0:v:0");
    for (qsizetype track = 0; track < input.audioTracks.size(); ++track) {
        if (decodable(input.audioTracks.at(track))) {
            maps += QStringLiteral(" -map 0:a:%1").arg(track);
        }
    }
    return maps;
}

// The rate the output is written at, and the notes that say why it is not the source's own.
QString rateOption(const Job& job, const MediaInfo& input, QStringList& notes) {
    const OutputFormat& format = *job.format;
    if (!input.frameRate.isKnown()) {
        return {};
    }
    if (format.copiesStream()) {
        // AVI's header takes the rate it is given; left to itself, ffmpeg writes a clip with
        // B-frames at twice its rate, half of its frames empty. A variable rate keeps ffmpeg's
        // own timing: forcing one stretches the clip. A .mov keeps the clip's own timestamps.
        return !format.inAvi() || input.variableRate()
                   ? QString()
                   : QStringLiteral(" -r ") + input.frameRate.text();
    }
    const QString substitute =
        format.mpeg1FrameRates ? input.frameRate.mpeg1Substitute() : QString();
    const QString rate = substitute.isEmpty() ? input.frameRate.text() : substitute;
    if (!substitute.isEmpty()) {
        notes << QStringLiteral("Note: the input runs at %1 fps, which MPEG-1 cannot carry; the "
                                "LQ output gets %2 fps.")
                     .arg(QString::number(input.frameRate.value(), 'g', 6), rate);
    }
    if (input.variableRate()) {
        notes << QStringLiteral("Note: the frame rate of this clip varies; the output is written "
                                "at a constant %1 fps, a frame repeated where the camera dropped "
                                "one.")
                     .arg(rate);
        return QStringLiteral(" -fps_mode cfr -r ") + rate;
    }
    return substitute.isEmpty() ? QString() : QStringLiteral(" -r ") + rate;
}

QString fittedVideoOption(const Job& job, const MediaInfo& input, QStringList& notes) {
    QString option = trackMaps(job, input) + videoOptionFor(*job.format, input);
    if (job.format->copiesStream() && job.format->inAvi() && fromMatroska(input) &&
        input.videoCodec == QStringLiteral("h264")) {
        option += QStringLiteral(" -bsf:v h264_mp4toannexb");
    }
    return option + rateOption(job, input, notes) + gopTimecodeOption(job, input) +
           recordingDateOption(job, input);
}

// A transcode is written upright: a quarter turn swaps the sides.
FrameSize writtenFrame(const OutputFormat& format, const MediaInfo& input) {
    const bool turned = !format.copiesStream() && input.rotation % 180 != 0;
    const int width = turned ? input.height : input.width;
    const int height = turned ? input.width : input.height;
    return format.frameShape == FrameShape::Proxy ? proxyFrameSize(width, height)
                                                  : FrameSize{width, height};
}

bool takes(const OutputFormat& format, const MediaInfo& input) {
    const FrameSize frame = writtenFrame(format, input);
    return frame.width >= format.minWidth && frame.height >= format.minHeight &&
           (!format.evenWidth || frame.width % 2 == 0);
}

QString limitText(const OutputFormat& format) {
    QStringList limits;
    if (format.minWidth > 0 || format.minHeight > 0) {
        limits << QStringLiteral("a frame of at least %1x%2")
                      .arg(format.minWidth)
                      .arg(format.minHeight);
    }
    if (format.evenWidth) {
        limits << QStringLiteral("an even width");
    }
    return limits.join(QStringLiteral(" and "));
}

// Names the first format of the same kind that takes the frame.
QString refusalFor(const OutputFormat& format, const MediaInfo& input) {
    const FrameSize frame = writtenFrame(format, input);
    QString text = QStringLiteral("%1 needs %2; this clip gives %3x%4")
                       .arg(format.label, limitText(format))
                       .arg(frame.width)
                       .arg(frame.height);
    // The camera's proxy is not made from the clip: it takes what the camera recorded.
    for (const OutputFormat* other : outputFormatsOf(format.kind)) {
        if (!other->readsCameraProxy() && takes(*other, input)) {
            return text + QStringLiteral(". %1 (%2) takes it").arg(other->label, other->id);
        }
    }
    return text;
}

// Dimensions a probe could not tell are not held against the clip.
bool frameKnown(const MediaInfo& input) {
    return input.width > 0 && input.height > 0;
}

// The edit formats keep for the copy and the HQ outputs, the other proxies for a proxy.
JobKind keeperKind(JobKind kind) {
    return kind == JobKind::LQ ? JobKind::LQ : JobKind::HQ;
}

// "FFVHuff, DNxHR, ProRes or FFV1 keep it": the formats for which `keepsIt` holds.
template <typename Predicate> QString keepersOf(JobKind kind, Predicate keepsIt) {
    QStringList labels;
    for (const OutputFormat* format : outputFormatsOf(keeperKind(kind))) {
        if (!format->readsCameraProxy() && keepsIt(*format)) {
            labels << format->label;
        }
    }
    if (labels.isEmpty()) {
        return {};
    }
    const QString last = labels.takeLast();
    return (labels.isEmpty() ? last
                             : labels.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last) +
           (labels.isEmpty() ? QStringLiteral(" keeps it") : QStringLiteral(" keep it"));
}

QString keepersOf(JobKind kind, Keeps property) {
    return keepersOf(
        kind, [property](const OutputFormat& format) { return keeps(format.keeps, property); });
}

bool loses(const Job& job, Keeps property) {
    return !keeps(job.format->keeps, property);
}

QString fieldOrderText(const QString& order) {
    return order == QStringLiteral("tt") || order == QStringLiteral("bt")
               ? QStringLiteral("top field first")
               : QStringLiteral("bottom field first");
}

// Each thing of the clip this output cannot carry, in plain words with what would keep it.
// A proxy is meant to be light: its 8 bits and woven fields go without a word.
QStringList lostProperties(const Job& job, const MediaInfo& input) {
    const bool copy = job.format->copiesStream();
    const bool proxy = job.kind == JobKind::LQ;
    QStringList lost;
    if (copy && input.rotation % 360 != 0 && loses(job, Keeps::Rotation)) {
        lost << QStringLiteral("rotation (%1 degrees, so editors show it on its side; the HQ "
                               "formats write it upright)")
                    .arg(input.rotation);
    }
    if (copy && input.variableRate()) {
        lost << QStringLiteral("variable frame rate (a copy keeps the camera's uneven timing; "
                               "the HQ formats write it at a constant %1 fps)")
                    .arg(input.frameRate.text());
    }
    if (!input.timecode.isEmpty() && loses(job, Keeps::Timecode)) {
        lost << QStringLiteral("timecode (%1; %2)")
                    .arg(input.timecode, keepersOf(job.kind, Keeps::Timecode));
    }
    if (!input.creationTime.isEmpty() && loses(job, Keeps::RecordingDate)) {
        lost << QStringLiteral("recording date (%1; the file's own date is the clip's; %2)")
                    .arg(input.creationTime, keepersOf(job.kind, Keeps::RecordingDate));
    }
    if (const QString colours = input.wideColourName();
        !colours.isEmpty() && loses(job, Keeps::ColourSpace)) {
        lost << QStringLiteral("colour space (%1: readers show its colours as BT.709; %2)")
                    .arg(colours, keepersOf(job.kind, Keeps::ColourSpace));
    }
    if (!proxy && input.bitDepth() > 8 && loses(job, Keeps::DeepColour)) {
        lost << QStringLiteral("%1-bit colour (it is written in 8 bits; %2)")
                    .arg(input.bitDepth())
                    .arg(keepersOf(job.kind, Keeps::DeepColour));
    }
    if (!proxy && !copy && input.interlaced() && loses(job, Keeps::FieldOrder)) {
        lost << QStringLiteral("field order (%1: the fields are kept but not marked as such; %2)")
                    .arg(fieldOrderText(input.fieldOrder), keepersOf(job.kind, Keeps::FieldOrder));
    }
    return lost;
}

// Tracks left out or mixed down are said in the same line: they too are part of the clip.
QStringList lostAudio(const Job& job, const MediaInfo& input) {
    if (!job.keepsAudio) {
        return {};
    }
    QStringList lost;
    for (qsizetype track = 0; track < input.audioTracks.size(); ++track) {
        const AudioTrack& audio = input.audioTracks.at(track);
        if (!decodable(audio) && mapsTracks(job, input)) {
            lost << QStringLiteral("audio track %1 (%2: ffmpeg cannot decode it, so it is left "
                                   "out)")
                        .arg(track + 1)
                        .arg(audio.codec.isEmpty() ? QStringLiteral("an unknown codec")
                                                   : audio.codec);
        } else if (job.format->audio == AudioCodec::Mp2 && audio.channels > 2) {
            lost << QStringLiteral("%1 channels of audio track %2 (MP2 holds two, so they are "
                                   "mixed down to stereo; %3)")
                        .arg(audio.channels)
                        .arg(track + 1)
                        .arg(keepersOf(job.kind, [](const OutputFormat& format) {
                            return format.audio != AudioCodec::Mp2;
                        }));
        }
    }
    return lost;
}

QString outputName(const Job& job) {
    return job.format->copiesStream()
               ? QStringLiteral("The %1 copy").arg(job.format->extension.toUpper())
               : job.format->label;
}

QString lostNoteOf(const Job& job, const MediaInfo& input) {
    const QStringList lost = lostProperties(job, input) + lostAudio(job, input);
    if (lost.isEmpty()) {
        return {};
    }
    return QStringLiteral("Note: %1 does not keep this clip's %2.")
        .arg(outputName(job), lost.join(QStringLiteral("; ")));
}

} // namespace

SourceFit SourceFit::of(const Job& job, const MediaInfo& input) {
    SourceFit fit{job, {}, {}, {}};
    if (job.format == nullptr || !input.readable) {
        return fit;
    }
    if (frameKnown(input) && !takes(*job.format, input)) {
        fit.refusal = refusalFor(*job.format, input);
        return fit;
    }
    fit.refusal = copyRefusal(job, input);
    if (!fit.refusal.isEmpty()) {
        return fit;
    }
    fit.lostNote = lostNoteOf(job, input);
    const QString video = fittedVideoOption(job, input, fit.notes);
    const QString audio = fittedAudioOption(job, input);
    if (video != job.videoOption || audio != job.audioOption) {
        fit.job = withOptions(job, video, audio);
    }
    return fit;
}

bool outputHasAudio(const Job& job, const MediaInfo& input) {
    return input.hasAudio && job.keepsAudio;
}

int audioTracksKept(const Job& job, const MediaInfo& input) {
    if (!mapsTracks(job, input)) {
        return 0;
    }
    return int(std::count_if(input.audioTracks.begin(), input.audioTracks.end(), decodable));
}

} // namespace Reelprep
