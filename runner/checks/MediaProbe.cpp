#include "MediaProbe.h"

#include "FfprobeRun.h"
#include "ProbeHelperClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace Reelprep {

namespace {

// The packets are read at the start (the first video packet's decode delay) and from the last
// keyframe on (a seek past the end lands there), which tell where the last picture shown ends.
const QStringList ProbeOptions = {
    QStringLiteral("-v"),
    QStringLiteral("error"),
    QStringLiteral("-read_intervals"),
    QStringLiteral("%+#16,999999999%"),
    QStringLiteral("-show_entries"),
    QStringLiteral(
        "format=duration,size,format_name:stream=index,codec_type,codec_name,codec_tag_string,"
        "pix_fmt,width,"
        "height,r_frame_rate,avg_frame_rate,sample_aspect_ratio,field_order,color_space,"
        "color_transfer,color_primaries,nb_frames,duration,"
        "start_time,sample_rate,channels:stream_side_data=rotation:stream_tags=timecode:"
        "format_tags=timecode,creation_time:packet=stream_index,pts_time,dts_time,duration_time,"
        "flags"),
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

// "64:45"; "0:1", nothing or a shape no camera records (beyond 1:10 or 10:1) means square
// pixels.
double pixelAspect(const QJsonObject& stream) {
    constexpr double Widest = 10.0;
    const QStringList parts = stream.value(u"sample_aspect_ratio").toString().split(u':');
    const double width = parts.value(0).toDouble();
    const double height = parts.value(1).toDouble();
    const double aspect = width > 0.0 && height > 0.0 ? width / height : 1.0;
    return aspect >= 1.0 / Widest && aspect <= Widest ? aspect : 1.0;
}

// ffprobe says "unknown" where the helper says nothing: the picture is not tagged.
QString taggedColour(const QJsonObject& stream, QStringView key) {
    const QString name = stream.value(key).toString();
    return name == u"unknown" ? QString() : name;
}

QString timecodeOf(const QJsonObject& tagged) {
    return tagged.value(u"tags").toObject().value(u"timecode").toString();
}

// The frames the container indexes over the whole stream, or those the helper read from the
// start of a file that has no index count.
void readFrameCount(const QJsonObject& stream, MediaInfo& info) {
    info.frameCount = stream.value(u"nb_frames").toString().toLongLong();
    info.frameSeconds = stream.value(u"duration").toString().toDouble();
    info.framesIndexed = info.frameCount > 0 && info.frameSeconds > 0.0;
    if (info.framesIndexed) {
        info.pictureSeconds = stream.value(u"picture_span").toString().toDouble();
    } else {
        info.frameCount = stream.value(u"nb_read_packets").toString().toLongLong();
        info.frameSeconds = stream.value(u"read_span").toString().toDouble();
    }
}

void readVideoStream(const QJsonObject& stream, MediaInfo& info) {
    info.hasVideo = true;
    info.videoCodec = stream.value(u"codec_name").toString();
    info.pixelFormat = stream.value(u"pix_fmt").toString();
    info.width = stream.value(u"width").toInt();
    info.height = stream.value(u"height").toInt();
    info.frameRate = videoFrameRate(stream);
    info.pixelAspect = pixelAspect(stream);
    info.fieldOrder = stream.value(u"field_order").toString();
    info.colourPrimaries = taggedColour(stream, u"color_primaries");
    info.colourTransfer = taggedColour(stream, u"color_transfer");
    info.colourMatrix = taggedColour(stream, u"color_space");
    info.timecode = timecodeOf(stream);
    info.decodeDelaySeconds = stream.value(u"decode_delay").toString().toDouble();
    // Only the helper counts them: ffprobe would read the whole file for it.
    info.busiestSecondFrames = stream.value(u"busiest_second").toString().toLongLong();
    info.startSeconds = stream.value(u"start_time").toString().toDouble();
    readFrameCount(stream, info);
    for (const auto& sideData : stream.value(u"side_data_list").toArray()) {
        info.rotation = sideData.toObject().value(u"rotation").toInt(info.rotation);
    }
}

// ffprobe's packets of the video stream read from its last keyframe on: the seconds from the
// stream's start to the end of its last picture shown, those an edit list discards ("D") left
// out; 0 when none was read.
double pictureSpanOfPackets(const QJsonArray& packets, const QJsonObject& video) {
    const int index = video.value(u"index").toInt(-1);
    double end = 0.0;
    for (const auto& entry : packets) {
        const QJsonObject packet = entry.toObject();
        if (packet.value(u"stream_index").toInt(-2) == index &&
            !packet.value(u"flags").toString().contains(QLatin1Char('D')) &&
            packet.contains(u"pts_time")) {
            end = std::max(end, packet.value(u"pts_time").toString().toDouble() +
                                    packet.value(u"duration_time").toString().toDouble());
        }
    }
    const double start = video.value(u"start_time").toString().toDouble();
    return end > start ? end - start : 0.0;
}

// ffprobe's first packet of the video stream: how long its picture is shown after it is
// decoded; 0 when none was read.
double decodeDelayOfPackets(const QJsonArray& packets, const QJsonObject& video) {
    const int index = video.value(u"index").toInt(-1);
    for (const auto& entry : packets) {
        const QJsonObject packet = entry.toObject();
        if (packet.value(u"stream_index").toInt(-2) == index) {
            const double delay = packet.value(u"pts_time").toString().toDouble() -
                                 packet.value(u"dts_time").toString().toDouble();
            return packet.contains(u"pts_time") && packet.contains(u"dts_time") && delay > 0.0
                       ? delay
                       : 0.0;
        }
    }
    return 0.0;
}

QJsonObject firstVideoStream(const QJsonArray& streams) {
    for (const auto& stream : streams) {
        if (stream.toObject().value(u"codec_type").toString() == u"video") {
            return stream.toObject();
        }
    }
    return {};
}

void readStream(const QJsonObject& stream, MediaInfo& info) {
    const QString type = stream.value(u"codec_type").toString();
    if (type == u"video" && !info.hasVideo) {
        readVideoStream(stream, info);
    } else if (type == u"data") {
        // ffprobe writes an untagged stream's tag as "[0][0][0][0]".
        const QString tag = stream.value(u"codec_tag_string").toString();
        info.dataTracks << (tag.startsWith(QLatin1Char('[')) ? QString() : tag);
    } else if (type == u"audio") {
        info.audioTracks << AudioTrack{stream.value(u"codec_name").toString(),
                                       stream.value(u"channels").toInt()};
    }
    if (type == u"audio" && !info.hasAudio) {
        info.hasAudio = true;
        info.audioCodec = stream.value(u"codec_name").toString();
        info.audioSampleRate = stream.value(u"sample_rate").toString().toInt();
        info.audioChannels = stream.value(u"channels").toInt();
    }
}

} // namespace

MediaProbe::MediaProbe(QString program, std::chrono::milliseconds timeout,
                       const QString& helperProgram)
    : m_program(std::move(program)), m_timeout(timeout) {
    if (helperProgram.isEmpty()) {
        return;
    }
    // The files the broken helper still held go to ffprobe, in their order.
    m_helper = std::make_unique<ProbeHelperClient>(
        helperProgram, timeout,
        [this](const QString& why, std::deque<ProbeHelperClient::Request> unanswered) {
            m_helperFailure = ProbeHelperClient::Name + QLatin1Char(' ') + why;
            for (ProbeHelperClient::Request& request : unanswered) {
                startFfprobe(request.path, std::move(request.done));
            }
        });
}

MediaProbe::~MediaProbe() = default;

void MediaProbe::start(const QString& path, Done done) {
    if (usesHelper()) {
        m_helper->start(path, std::move(done));
        return;
    }
    startFfprobe(path, std::move(done));
}

void MediaProbe::startAhead() {
    if (usesHelper()) {
        m_helper->startAhead();
    }
}

void MediaProbe::cancelAll() {
    if (m_helper) {
        m_helper->cancelAll();
    }
    // Only probe runs are its children.
    for (QObject* run : m_runs.children()) {
        static_cast<FfprobeRun*>(run)->cancel();
    }
}

void MediaProbe::startFfprobe(const QString& path, Done done) {
    auto* run = new FfprobeRun(&m_runs, m_timeout, std::move(done));
    // "file:" keeps a name such as "a:b.mp4" from being read as a protocol.
    run->start(m_program, ProbeOptions + QStringList{QStringLiteral("file:") + path});
}

MediaInfo MediaProbe::parse(const QByteArray& json) {
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    MediaInfo info;
    const QJsonObject format = root.value(u"format").toObject();
    info.readable = !format.isEmpty();
    info.problem = root.value(u"error").toString();
    info.durationSeconds = format.value(u"duration").toString().toDouble();
    info.sizeBytes = format.value(u"size").toString().toLongLong();
    info.container = format.value(u"format_name").toString();
    const QJsonArray streams = root.value(u"streams").toArray();
    for (const auto& stream : streams) {
        readStream(stream.toObject(), info);
    }
    // The probe helper tells these with the stream; ffprobe lists the packets it read.
    const QJsonArray packets = root.value(u"packets").toArray();
    if (!packets.isEmpty()) {
        const QJsonObject video = firstVideoStream(streams);
        info.decodeDelaySeconds = decodeDelayOfPackets(packets, video);
        if (info.framesIndexed) {
            info.pictureSeconds = pictureSpanOfPackets(packets, video);
        }
    }
    // MXF records the start timecode for the whole file.
    if (info.timecode.isEmpty()) {
        info.timecode = timecodeOf(format);
    }
    info.creationTime = format.value(u"tags").toObject().value(u"creation_time").toString();
    return info;
}

} // namespace Reelprep
