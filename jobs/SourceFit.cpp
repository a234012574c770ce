#include "SourceFit.h"

#include "JobTable.h"
#include "OutputFormat.h"

#include <algorithm>

namespace Reelprep {

namespace {

bool isPcm24(const QString& codec) {
    return codec.startsWith(QStringLiteral("pcm_s24"));
}

QString fittedAudioOption(const Job& job, const MediaInfo& input) {
    if (job.keepsAudio && job.format->audio == AudioCodec::PcmAsSource &&
        isPcm24(input.audioCodec)) {
        return Pcm24Option;
    }
    return job.audioOption;
}

bool fromMatroska(const MediaInfo& input) {
    return input.container.contains(QStringLiteral("matroska"));
}

// A stream copied into AVI from Matroska: H.264 must be turned into the start-code form AVI
// holds, which ffmpeg does not do by itself there; HEVC comes out unreadable whatever is done.
QString copyRefusal(const Job& job, const MediaInfo& input) {
    if (!job.format->copiesStream() || !fromMatroska(input) ||
        input.videoCodec != QStringLiteral("hevc")) {
        return {};
    }
    return QStringLiteral("an AVI cannot hold HEVC video from a Matroska file readably; an HQ "
                          "format (dnxhr, prores or ffv1) keeps this clip");
}

bool decodable(const QString& codec) {
    return !codec.isEmpty() && codec != QStringLiteral("none") &&
           !codec.startsWith(QStringLiteral("unknown"));
}

bool mapsTracks(const Job& job, const MediaInfo& input) {
    return job.keepsAudio && input.audioTrackCodecs.size() > 1;
}

// Several audio tracks (a second microphone on track 2): each one ffmpeg can decode is mapped
// in order, one by one, since "-map 0:a?" fails the whole job on one it cannot; data and
// subtitle streams stay out. One track or none keeps ffmpeg's own choice, as ever.
QString trackMaps(const Job& job, const MediaInfo& input, QStringList& notes) {
    if (!mapsTracks(job, input)) {
        return {};
    }
    QString maps = QStringLiteral(" -map 0:v:0");
    for (qsizetype track = 0; track < input.audioTrackCodecs.size(); ++track) {
        const QString& codec = input.audioTrackCodecs.at(track);
        if (decodable(codec)) {
            maps += QStringLiteral(" -map 0:a:%1").arg(track);
        } else {
            notes << QStringLiteral("Note: audio track %1 of the input (%2) cannot be decoded "
                                    "by ffmpeg; it is left out.")
                         .arg(track + 1)
                         .arg(codec.isEmpty() ? QStringLiteral("an unknown codec") : codec);
        }
    }
    return maps;
}

QString fittedVideoOption(const Job& job, const MediaInfo& input, QStringList& notes) {
    QString option = trackMaps(job, input, notes) + job.format->videoOptionFor(input.bitDepth());
    if (job.format->copiesStream() && fromMatroska(input) &&
        input.videoCodec == QStringLiteral("h264")) {
        option += QStringLiteral(" -bsf:v h264_mp4toannexb");
    }
    if (!job.format->mpeg1FrameRates) {
        return option;
    }
    const QString rate = input.frameRate.mpeg1Substitute();
    if (rate.isEmpty()) {
        return option;
    }
    notes << QStringLiteral("Note: the input runs at %1 fps, which MPEG-1 cannot carry; the LQ "
                            "output gets %2 fps.")
                 .arg(QString::number(input.frameRate.value(), 'g', 6), rate);
    return option + QStringLiteral(" -r ") + rate;
}

// A transcode is written upright: a quarter turn swaps the sides.
FrameSize writtenFrame(const OutputFormat& format, const MediaInfo& input) {
    const bool turned = !format.copiesStream() && input.rotation % 180 != 0;
    const int width = turned ? input.height : input.width;
    const int height = turned ? input.width : input.height;
    return format.proxySize ? proxyFrameSize(width, height) : FrameSize{width, height};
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
    for (const OutputFormat* other : outputFormatsOf(format.kind)) {
        if (takes(*other, input)) {
            return text + QStringLiteral(". %1 (%2) takes it").arg(other->label, other->id);
        }
    }
    return text;
}

// Dimensions a probe could not tell are not held against the clip.
bool frameKnown(const MediaInfo& input) {
    return input.width > 0 && input.height > 0;
}

} // namespace

// "FFVHuff, DNxHR, ProRes or FFV1": the formats of the kind that keep `property`.
QString formatsKeeping(JobKind kind, Keeps property) {
    QStringList labels;
    for (const OutputFormat* format : outputFormatsOf(kind)) {
        if (keeps(format->keeps, property)) {
            labels << format->label;
        }
    }
    const QString last = labels.takeLast();
    return labels.isEmpty() ? last
                            : labels.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// A deeper source than an edit format holds is written in 8 bits: said, never silently. A
// proxy is meant to be light, so its 8 bits go without a word.
QStringList lostDepthNotes(const Job& job, const MediaInfo& input) {
    if (job.kind == JobKind::LQ || input.bitDepth() <= 8 ||
        keeps(job.format->keeps, Keeps::DeepColour)) {
        return {};
    }
    return {QStringLiteral("Note: %1 keeps 8 bits of this %2-bit clip; %3 keep all %2.")
                .arg(job.format->label)
                .arg(input.bitDepth())
                .arg(formatsKeeping(job.kind, Keeps::DeepColour))};
}

// A copy keeps the stream's pixels as they are, and AVI has nowhere to record a turn: the clip
// shows on its side. Transcodes come out upright, as ffmpeg turns the picture.
QStringList lostRotationNotes(const Job& job, const MediaInfo& input) {
    if (!job.format->copiesStream() || input.rotation % 360 == 0 ||
        keeps(job.format->keeps, Keeps::Rotation)) {
        return {};
    }
    return {QStringLiteral("Note: an AVI copy cannot carry the rotation of this clip (%1 "
                           "degrees), so editors show it on its side; the HQ formats write it "
                           "upright.")
                .arg(input.rotation)};
}

SourceFit SourceFit::of(const Job& job, const MediaInfo& input) {
    SourceFit fit{job, {}, {}};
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
    fit.notes << lostDepthNotes(job, input) << lostRotationNotes(job, input);
    const QString video = fittedVideoOption(job, input, fit.notes);
    const QString audio = fittedAudioOption(job, input);
    if (video != job.videoOption || audio != job.audioOption) {
        fit.job = withOptions(job, video, audio);
    }
    return fit;
}

int audioTracksKept(const Job& job, const MediaInfo& input) {
    if (!mapsTracks(job, input)) {
        return 0;
    }
    return int(
        std::count_if(input.audioTrackCodecs.begin(), input.audioTrackCodecs.end(), decodable));
}

FrameSize proxyFrameSize(int width, int height) {
    const double scale = std::min(1.0, double(ProxyLongSide) / std::max({width, height, 1}));
    const auto even = [scale](int side) {
        return 2 * int(side * scale / 2.0);
    };
    return {even(width), even(height)};
}

} // namespace Reelprep
