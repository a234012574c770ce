#include "SourceFit.h"

#include "CameraTags.h"
#include "EditorTarget.h"
#include "JobTable.h"
#include "OutputFormat.h"
#include "VideoOption.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

bool isPcm24(const QString& codec) {
    return codec.startsWith(QStringLiteral("pcm_s24"));
}

// A rate for the notes: "29.97", "59.94", "30".
QString rateText(double rate) {
    return QString::number(rate, 'g', 4);
}

// Timestamps a camera rounds can put one frame more into a second than its rate holds.
constexpr double RateJitter = 0.05;

// The rate a variable-rate clip is written at: its own, or the first whole multiple of it that
// holds the frames of its fastest part (a phone's 59.94 fps stretch in a 29.97 fps clip), each
// frame then at its own time.
FrameRate variableRateTarget(const MediaInfo& input) {
    const double times = input.fastestRate() / input.frameRate.value();
    return input.frameRate.times(std::max(1, int(std::ceil(times - RateJitter))));
}

// A clip whose fastest part runs faster than its stated rate: an output at that rate drops
// frames, a copy at that rate stretches the clip.
bool hasFasterParts(const MediaInfo& input) {
    return input.variableRate() &&
           input.fastestRate() > input.frameRate.value() * (1.0 + RateJitter);
}

// ", up to 59.94 in its fastest part", or " with frames missing" where none is faster.
QString variationText(const MediaInfo& input) {
    return hasFasterParts(input) ? QStringLiteral(", up to %1 in its fastest part")
                                       .arg(rateText(variableRateTarget(input).value()))
                                 : QStringLiteral(" with frames missing");
}

bool delaysSoundToPicture(const Job& job, const MediaInfo& input) {
    return job.keepsAudio && input.hasAudio && input.decodeDelaySeconds > 0.0 &&
           job.format->copiesStream() && job.format->inAvi();
}

// AVI has no edit list: a copied stream with B-frames shows its first picture a few frames
// after its sound begins in MLT and ffmpeg, so the sound is started that much later too
// (silence before it). GStreamer shows that picture at once: no AVI is in step in both.
QString syncedToCopiedPicture(const Job& job, const MediaInfo& input, const QString& option) {
    if (!delaysSoundToPicture(job, input)) {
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

QString fittedAudioOption(const Job& job, const MediaInfo& input) {
    const bool keeps24Bits =
        job.keepsAudio && job.format->audio == AudioCodec::PcmAsSource && isPcm24(input.audioCodec);
    const QString& pcm24 = job.pcmAt48kHz ? Pcm24At48kHzOption : Pcm24Option;
    return syncedToCopiedPicture(job, input, keeps24Bits ? pcm24 : job.audioOption);
}

bool fromMatroska(const MediaInfo& input) {
    return input.container.contains(QStringLiteral("matroska"));
}

// A stream copied into AVI from Matroska: H.264 must be turned into the start-code form AVI
// holds, which ffmpeg does not do by itself there; HEVC comes out unreadable whatever is done.
// AVI runs at one rate: the frames of a clip's faster parts have no place in it, and the
// empty frames that fill its gaps put the next picture a frame early in MLT (and, with
// B-frames, in GStreamer), whose order of decoding they break.
QString copyRefusal(const Job& job, const MediaInfo& input) {
    if (!job.format->copiesStream() || !job.format->inAvi()) {
        return {};
    }
    if (input.variableRate()) {
        return QStringLiteral("an AVI runs at one frame rate, and this clip's varies (%1 fps%2): "
                              "copied, its pictures would play out of step with its sound. The "
                              "MOV copy (--copy=mov) keeps each frame at its own time")
            .arg(rateText(input.frameRate.value()), variationText(input));
    }
    if (!fromMatroska(input) || input.videoCodec != QStringLiteral("hevc")) {
        return {};
    }
    return QStringLiteral("an AVI cannot hold HEVC video from a Matroska file readably; an HQ "
                          "format (dnxhr, prores or ffv1) keeps this clip");
}

// "ProRes" for "prores": codec names as editors show them.
QString codecName(const QString& codec) {
    static const QHash<QString, QString> Names = {
        {QStringLiteral("prores"), QStringLiteral("ProRes")},
        {QStringLiteral("dnxhd"), QStringLiteral("DNxHD")}};
    return Names.value(codec, codec.toUpper());
}

// The AVI's sound was delayed to its picture's start (syncedToCopiedPicture), where MLT and
// ffmpeg show it; GStreamer shows it at once.
QString aviStartSentence(const MediaInfo& input) {
    return QStringLiteral("Readers disagree on when this AVI's picture starts; the MOV copy is "
                          "in step in every reader (the AVI's sound starts %1 ms late, where MLT "
                          "(Kdenlive, Shotcut) and ffmpeg show its first picture; GStreamer "
                          "(GNOME Videos, Pitivi) shows that picture at once and plays the sound "
                          "%1 ms behind it).")
        .arg(std::lround(input.decodeDelaySeconds * 1000.0));
}

// MLT plays a variable rate at the clip's frames over their seconds.
QString variableRateSentence(const MediaInfo& input) {
    return QStringLiteral("This clip's frame rate varies (%1 fps%2) and the copy keeps it, each "
                          "frame at its own time: ffmpeg and GStreamer (GNOME Videos, Pitivi) "
                          "play each when it was shot, MLT (Kdenlive, Shotcut) at its average %3 "
                          "fps, a picture up to a frame early; the HQ formats write it at a "
                          "constant %4 fps, in step in every reader.")
        .arg(rateText(input.frameRate.value()), variationText(input),
             rateText(double(input.frameCount) / input.frameSeconds),
             rateText(variableRateTarget(input).value()));
}

QString gstreamerSentence(const OutputFormat& format, const QString& codec) {
    const bool movOpens = format.inAvi() && readByGStreamer(*findOutputFormat(u"mov"), codec);
    return QStringLiteral("GStreamer (GNOME Videos, Pitivi) cannot decode %1 in %2 (MLT and "
                          "ffmpeg read it)%3.")
        .arg(codecName(codec),
             format.inAvi() ? QStringLiteral("an AVI") : QStringLiteral("a .") + format.extension,
             movOpens ? QStringLiteral("; the MOV copy (--copy=mov) opens there") : QString());
}

// What readers make of a copy, for the job's note: an AVI's start, a variable rate, a codec
// GStreamer has no decoder for in this container.
QStringList copyReaderSentences(const Job& job, const MediaInfo& input) {
    QStringList sentences;
    if (!job.format->copiesStream()) {
        return sentences;
    }
    if (delaysSoundToPicture(job, input)) {
        sentences << aviStartSentence(input);
    }
    if (input.variableRate() && input.frameSeconds > 0.0) {
        sentences << variableRateSentence(input);
    }
    if (!readByGStreamer(*job.format, input.videoCodec)) {
        sentences << gstreamerSentence(*job.format, input.videoCodec);
    }
    return sentences;
}

bool decodable(const AudioTrack& track) {
    return !track.codec.isEmpty() && track.codec != QStringLiteral("none") &&
           !track.codec.startsWith(QStringLiteral("unknown"));
}

bool mapsTracks(const Job& job, const MediaInfo& input) {
    return job.keepsAudio && input.audioTracks.size() > 1;
}

// Data tracks a .mov holds as they are: GoPro's telemetry. A timecode track is the clip's
// timecode, which the output writes anew.
bool copiedAsData(const QString& tag) {
    return tag == QStringLiteral("gpmd");
}

bool timecodeTrack(const QString& tag) {
    return tag == QStringLiteral("tmcd");
}

// The positions among the input's data streams of those the output keeps.
QList<qsizetype> keptDataTracks(const Job& job, const MediaInfo& input) {
    QList<qsizetype> kept;
    if (!keeps(job.format->keeps, Keeps::DataTracks)) {
        return kept;
    }
    for (qsizetype track = 0; track < input.dataTracks.size(); ++track) {
        if (copiedAsData(input.dataTracks.at(track))) {
            kept << track;
        }
    }
    return kept;
}

// The audio of a job that maps its tracks: each one ffmpeg can decode of several, else the one.
QString audioMaps(const Job& job, const MediaInfo& input) {
    if (!mapsTracks(job, input)) {
        return outputHasAudio(job, input) ? QStringLiteral(" -map 0:a:0") : QString();
    }
    QString maps;
    for (qsizetype track = 0; track < input.audioTracks.size(); ++track) {
        if (decodable(input.audioTracks.at(track))) {
            maps += QStringLiteral(" -map 0:a:%1").arg(track);
        }
    }
    return maps;
}

// Several audio tracks (a second microphone on track 2): each one ffmpeg can decode is mapped
// in order, one by one, since "-map 0:a?" fails the whole job on one it cannot; subtitle
// streams stay out, and data streams but those the output keeps, copied. One track or none and
// no data kept keep ffmpeg's own choice, as ever.
QString trackMaps(const Job& job, const MediaInfo& input) {
    const QList<qsizetype> data = keptDataTracks(job, input);
    if (!mapsTracks(job, input) && data.isEmpty()) {
        return {};
    }
    QString maps = QStringLiteral(" -map 0:v:0") + audioMaps(job, input);
    for (const qsizetype track : data) {
        maps += QStringLiteral(" -map 0:d:%1").arg(track);
    }
    return data.isEmpty() ? maps : maps + QStringLiteral(" -c:d copy");
}

// The rate an output is written at, as ffmpeg's options: `option` goes after the video option,
// `filter` last in its filter chain.
struct RateFit {
    QString option;
    QString filter;
};

// AVI's header takes the rate it is given; left to itself, ffmpeg writes a clip with B-frames
// at twice its rate, half of its frames empty (a variable rate is refused, copyRefusal). A .mov
// keeps each frame at its own time.
RateFit copyRate(const Job& job, const MediaInfo& input) {
    return {job.format->inAvi() ? QStringLiteral(" -r ") + input.frameRate.text() : QString(), {}};
}

// A variable rate is made constant by the fps filter, which puts each frame in the slot of its
// own time; "-fps_mode cfr" shows a frame after a gap a slot early.
RateFit transcodeRate(const Job& job, const MediaInfo& input, QStringList& notes) {
    const bool variable = input.variableRate();
    const FrameRate target = variable ? variableRateTarget(input) : input.frameRate;
    const QString substitute = job.format->mpeg1FrameRates ? target.mpeg1Substitute() : QString();
    const QString rate = substitute.isEmpty() ? target.text() : substitute;
    if (!variable) {
        if (substitute.isEmpty()) {
            return {};
        }
        notes << QStringLiteral("Note: the input runs at %1 fps, which MPEG-1 cannot carry; the "
                                "LQ output gets %2 fps.")
                     .arg(QString::number(input.frameRate.value(), 'g', 6), rate);
        return {QStringLiteral(" -r ") + rate, {}};
    }
    const double written = FrameRate::parse(rate).value();
    const QString kept =
        written * (1.0 + RateJitter) < input.fastestRate()
            ? QStringLiteral("the nearest rate MPEG-1 carries, so frames of its faster parts "
                             "are dropped")
            : QStringLiteral("each frame at its own time, the one before repeated where the "
                             "clip has none");
    notes << QStringLiteral("Note: the frame rate of this clip varies (%1 fps%2); the output is "
                            "written at a constant %3 fps, %4.")
                 .arg(rateText(input.frameRate.value()), variationText(input), rateText(written),
                      kept);
    return {{}, QStringLiteral("fps=") + rate};
}

RateFit rateFit(const Job& job, const MediaInfo& input, QStringList& notes) {
    if (!input.frameRate.isKnown()) {
        return {};
    }
    return job.format->copiesStream() ? copyRate(job, input) : transcodeRate(job, input, notes);
}

QString fittedVideoOption(const Job& job, const MediaInfo& input, QStringList& notes) {
    const RateFit rate = rateFit(job, input, notes);
    QString option = trackMaps(job, input) + videoOptionFor(*job.format, input, rate.filter);
    if (job.format->copiesStream() && job.format->inAvi() && fromMatroska(input) &&
        input.videoCodec == QStringLiteral("h264")) {
        option += QStringLiteral(" -bsf:v h264_mp4toannexb");
    }
    return option + rate.option + recordingDateOption(job, input);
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

// "FFVHuff, DNxHR, ProRes or FFV1 keep it": the formats of `kind` for which `keepsIt` holds.
template <typename Predicate> QString keepersAmong(JobKind kind, Predicate keepsIt) {
    QStringList labels;
    for (const OutputFormat* format : outputFormatsOf(kind)) {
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

template <typename Predicate> QString keepersOf(JobKind kind, Predicate keepsIt) {
    return keepersAmong(keeperKind(kind), keepsIt);
}

// Of the job's own kind where one keeps it, else of the other kinds (only the MOV copy keeps
// data tracks; only an HQ format a lens).
QString keepersOf(JobKind kind, Keeps property) {
    const auto keepsIt = [property](const OutputFormat& format) {
        return keeps(format.keeps, property);
    };
    QString keepers = keepersOf(kind, keepsIt);
    for (const JobKind other : {JobKind::HQ, JobKind::Plain}) {
        if (keepers.isEmpty()) {
            keepers = keepersAmong(other, keepsIt);
        }
    }
    return keepers;
}

bool loses(const Job& job, Keeps property) {
    return !keeps(job.format->keeps, property);
}

QString fieldOrderText(const QString& order) {
    return order == QStringLiteral("tt") || order == QStringLiteral("bt")
               ? QStringLiteral("top field first")
               : QStringLiteral("bottom field first");
}

// The data tracks the output leaves out, by their tags: those the MOV copy keeps
// (`copyable`), or those no format keeps; a timecode track is the timecode's own line.
QStringList lostDataTracks(const Job& job, const MediaInfo& input, bool copyable) {
    const QList<qsizetype> kept = keptDataTracks(job, input);
    QStringList lost;
    for (qsizetype track = 0; track < input.dataTracks.size(); ++track) {
        const QString& tag = input.dataTracks.at(track);
        if (timecodeTrack(tag) || kept.contains(track) || copiedAsData(tag) != copyable) {
            continue;
        }
        lost << (tag == QStringLiteral("gpmd") ? QStringLiteral("GoPro telemetry gpmd")
                 : tag.isEmpty()               ? QStringLiteral("an untagged one")
                                               : tag);
    }
    return lost;
}

// Each thing of the clip this output cannot carry, in plain words with what would keep it.
// A proxy is meant to be light: its 8 bits and woven fields go without a word.
QStringList lostProperties(const Job& job, const MediaInfo& input, const CameraSidecar& sidecar) {
    const bool copy = job.format->copiesStream();
    const bool proxy = job.kind == JobKind::LQ;
    QStringList lost;
    if (copy && input.rotation % 360 != 0 && loses(job, Keeps::Rotation)) {
        lost << QStringLiteral("rotation (%1 degrees, so editors show it on its side; the HQ "
                               "formats write it upright)")
                    .arg(input.rotation);
    }
    if (const QString timecode = CameraTags::startTimecode(input, sidecar);
        !timecode.isEmpty() && loses(job, Keeps::Timecode)) {
        lost << QStringLiteral("timecode (%1; %2)")
                    .arg(timecode, keepersOf(job.kind, Keeps::Timecode));
    }
    if (const QStringList data = lostDataTracks(job, input, true); !data.isEmpty()) {
        lost << QStringLiteral("data tracks (%1; %2)")
                    .arg(data.join(QStringLiteral(", ")), keepersOf(job.kind, Keeps::DataTracks));
    }
    if (const QStringList data = lostDataTracks(job, input, false); !data.isEmpty()) {
        lost << QStringLiteral("data tracks (%1; ffmpeg copies them into no format here)")
                    .arg(data.join(QStringLiteral(", ")));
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

QStringList lostCameraFacts(const Job& job, const CameraTags& tags) {
    QStringList lost;
    for (const CameraTags::Lost& fact : tags.lost) {
        lost << QStringLiteral("%1 (%2; %3)")
                    .arg(fact.what, fact.value, keepersOf(job.kind, fact.keptBy));
    }
    return lost;
}

// What the output loses, then what readers make of it, in one line.
QString lostNoteOf(const Job& job, const MediaInfo& input, const CameraSidecar& sidecar,
                   const CameraTags& tags) {
    const QStringList lost =
        lostProperties(job, input, sidecar) + lostCameraFacts(job, tags) + lostAudio(job, input);
    QStringList sentences;
    if (!lost.isEmpty()) {
        sentences << QStringLiteral("%1 does not keep this clip's %2.")
                         .arg(outputName(job), lost.join(QStringLiteral("; ")));
    }
    sentences << copyReaderSentences(job, input);
    if (job.target != nullptr) {
        const QString written =
            job.format->copiesStream() ? input.videoCodec : job.format->writtenCodec;
        if (QString unread = job.target->unreadSentence(written, job.format->extension);
            !unread.isEmpty()) {
            sentences << unread;
        }
    }
    if (sentences.isEmpty()) {
        return {};
    }
    return QStringLiteral("Note: ") + sentences.join(QLatin1Char(' '));
}

} // namespace

SourceFit SourceFit::of(const Job& job, const MediaInfo& input, const CameraSidecar& sidecar) {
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
    const CameraTags tags = CameraTags::of(job, input, sidecar);
    fit.lostNote = lostNoteOf(job, input, sidecar, tags);
    const QString video = fittedVideoOption(job, input, fit.notes);
    fit.notes << tags.notes;
    const QString audio = fittedAudioOption(job, input);
    if (video != job.videoOption || audio != job.audioOption ||
        tags.arguments != job.tagArguments) {
        Job tagged = job;
        tagged.tagArguments = tags.arguments;
        fit.job = withOptions(tagged, video, audio);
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
