// reelprep-probe: tells what media files hold, one after another, in one process, so a run pays
// for loading the media libraries once instead of once per file (loading them is most of what
// an ffprobe per file costs; bench/README.md has the figures). Reads paths from standard input,
// each ended by a NUL byte; answers each with one line of JSON on standard output, in the shape of
// `ffprobe -show_entries format=duration,size,format_name:stream=codec_type,codec_name,pix_fmt,
// width,height,r_frame_rate,avg_frame_rate,sample_aspect_ratio,field_order,color_space,
// color_transfer,color_primaries,nb_frames,duration,
// sample_rate,channels,codec_tag_string (of data streams):stream_tags=timecode:
// format_tags=timecode,creation_time -of json`, or
// {"error":"..."} when the file cannot be read. Where the container has no frame count (Matroska),
// the video packets of the first minute are read and counted: "nb_read_packets" and the seconds
// they span, "read_span"; where it has one, the end of its last picture shown is read from the last
// seconds: "picture_span" (a trimmed clip's pictures outlast its stated duration). The first
// video packet tells how long its picture is shown after it is decoded: "decode_delay"; the most
// frames that start within a second, from the index or the packets read: "busiest_second" (a
// variable-rate clip's fastest part). Ends at
// the end of its input. The runner kills it when an answer is late.
#include "ProbeProtocol.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Reelprep::errorAnswer;
using Reelprep::jsonString;

std::string rational(AVRational value) {
    return jsonString(std::to_string(value.num) + '/' + std::to_string(value.den));
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The display matrix's rotation, as ffprobe's stream_side_data=rotation gives it; none without.
std::string rotationJson(const AVStream& stream) {
    const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (matrix == nullptr) {
        return {};
    }
    const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    return R"(,"side_data_list":[{"rotation":)" + std::to_string(std::lround(degrees)) + "}]";
}

const char* fieldOrderName(AVFieldOrder order) {
    switch (order) {
    case AV_FIELD_PROGRESSIVE:
        return "progressive";
    case AV_FIELD_TT:
        return "tt";
    case AV_FIELD_BB:
        return "bb";
    case AV_FIELD_TB:
        return "tb";
    case AV_FIELD_BT:
        return "bt";
    default:
        return nullptr;
    }
}

// The "timecode" and "creation_time" entries of a stream's or the file's tags, as ffprobe's
// stream_tags=timecode and format_tags=timecode,creation_time give them.
std::string tagsJson(const AVDictionary* metadata, std::initializer_list<const char*> names) {
    std::string tags;
    for (const char* name : names) {
        if (const AVDictionaryEntry* entry = av_dict_get(metadata, name, nullptr, 0)) {
            tags += std::string(tags.empty() ? "" : ",") + '"' + name +
                    "\":" + jsonString(entry->value);
        }
    }
    return tags.empty() ? std::string() : R"(,"tags":{)" + tags + '}';
}

// The frames the container indexes and the seconds they last, in ffprobe's names.
std::string indexedFramesJson(const AVStream& stream) {
    if (stream.nb_frames <= 0 || stream.duration == AV_NOPTS_VALUE) {
        return {};
    }
    return ",\"nb_frames\":" + jsonString(std::to_string(stream.nb_frames)) + ",\"duration\":" +
           jsonString(std::to_string(double(stream.duration) * av_q2d(stream.time_base)));
}

// Reads only the video stream's packets from here on.
void readVideoOnly(AVFormatContext& context, const AVStream& video) {
    for (unsigned int index = 0; index < context.nb_streams; ++index) {
        if (context.streams[index] != &video) {
            context.streams[index]->discard = AVDISCARD_ALL;
        }
    }
}

// Video frames read from the file where the container does not count them.
struct ReadFrames {
    int64_t packets = 0;
    double seconds = 0.0;
    double pictureSpan = 0.0; // for an indexed stream, see pictureSpan()
    // How long after the first frame is decoded its picture is shown (B-frames), in seconds.
    double decodeDelay = 0.0;
    int64_t busiestSecond = 0; // the most frames that start within one second
};

// The most of these frame starts that fall within one second of each other.
int64_t busiestSecond(std::vector<int64_t> starts, AVRational timeBase) {
    std::sort(starts.begin(), starts.end());
    const int64_t second = av_rescale_q(1, AVRational{1, 1}, timeBase);
    int64_t most = 0;
    size_t first = 0;
    for (size_t last = 0; last < starts.size(); ++last) {
        while (starts[last] - starts[first] >= second) {
            ++first;
        }
        most = std::max(most, int64_t(last - first + 1));
    }
    return most;
}

// The frames of an indexed stream as its index lists them, without reading the file: what a
// demuxer that loads its whole index (MP4, MOV) holds once the file is open. Frames an edit
// list leaves out do not count.
std::vector<int64_t> indexedStarts(AVStream& video) {
    const int count = avformat_index_get_entries_count(&video);
    std::vector<int64_t> starts;
    starts.reserve(size_t(std::max(count, 0)));
    for (int entry = 0; entry < count; ++entry) {
        const AVIndexEntry* indexed = avformat_index_get_entry(&video, entry);
        if (indexed != nullptr && (indexed->flags & AVINDEX_DISCARD_FRAME) == 0) {
            starts.push_back(indexed->timestamp);
        }
    }
    return starts;
}

// The first video packet's showing time after its decoding time: what a stream copied into a
// container without edit lists (AVI) starts its picture late by.
double decodeDelay(const AVPacket& packet, const AVStream& video) {
    if (packet.pts == AV_NOPTS_VALUE || packet.dts == AV_NOPTS_VALUE || packet.pts <= packet.dts) {
        return 0.0;
    }
    return double(packet.pts - packet.dts) * av_q2d(video.time_base);
}

// The decode delay of an indexed stream, from its first packet; the first read from the file
// since its streams were found, so from the start.
double firstDecodeDelay(AVFormatContext& context, const AVStream& video) {
    double delay = 0.0;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(&context, packet) >= 0) {
        const bool isVideo = packet->stream_index == video.index;
        if (isVideo) {
            delay = decodeDelay(*packet, video);
        }
        av_packet_unref(packet);
        if (isVideo) {
            break;
        }
    }
    av_packet_free(&packet);
    return delay;
}

// Reads the first minute of video packets only, and at most 256 MiB of them: enough to tell a
// variable rate without reading a long file to its end, and the check of a large lossless
// output (FFV1 in Matroska) stays short beside its conversion.
// Packets come in decoding order, so the reading goes a second past the minute before the
// frames within it are all seen.
ReadFrames readVideoFrames(AVFormatContext& context, AVStream& video) {
    readVideoOnly(context, video);
    const int64_t window = av_rescale_q(60, AVRational{1, 1}, video.time_base);
    const int64_t reorderMargin = av_rescale_q(1, AVRational{1, 1}, video.time_base);
    constexpr int64_t MaxBytes = int64_t(256) * 1024 * 1024;
    int64_t bytes = 0;
    bool stoppedEarly = false;
    std::vector<int64_t> starts;
    int64_t first = INT64_MAX;
    int64_t end = INT64_MIN;
    double delay = 0.0;
    AVPacket* packet = av_packet_alloc();
    while (!stoppedEarly && av_read_frame(&context, packet) >= 0) {
        if (packet->stream_index == video.index && packet->pts != AV_NOPTS_VALUE) {
            if (starts.empty()) {
                delay = decodeDelay(*packet, video);
            }
            starts.push_back(packet->pts);
            first = std::min(first, packet->pts);
            end = std::max(end, packet->pts + std::max<int64_t>(packet->duration, 0));
            bytes += packet->size;
        }
        av_packet_unref(packet);
        stoppedEarly =
            !starts.empty() && (end - first >= window + reorderMargin || bytes >= MaxBytes);
    }
    av_packet_free(&packet);
    // Read to the end, every frame is seen; stopped early, only those a second before the last
    // one read are sure to be.
    const int64_t span = stoppedEarly ? std::min(window, end - first - reorderMargin) : end - first;
    if (starts.empty() || span <= 0) {
        return {};
    }
    const int64_t within = std::count_if(starts.begin(), starts.end(),
                                         [&](int64_t start) { return start - first < span; });
    return {within, double(span) * av_q2d(video.time_base), 0.0, delay,
            busiestSecond(std::move(starts), video.time_base)};
}

// The seconds from the stream's start to the end of its last picture shown, as ffmpeg decodes
// it: a clip cut without re-encoding keeps the pictures its last frames refer to, past the
// duration its index states. Read from the stream's last keyframe on, as ffprobe reads it with
// a seek past the end: no picture after it is shown before it, and for the intra-only outputs
// that is a single frame, however large the file. Frames an edit list leaves out do not count.
// 0 where it cannot be told.
double pictureSpan(AVFormatContext& context, AVStream& video) {
    readVideoOnly(context, video);
    const int64_t start = video.start_time != AV_NOPTS_VALUE ? video.start_time : 0;
    const int64_t pastTheEnd = start + 2 * video.duration + 1;
    if (av_seek_frame(&context, video.index, pastTheEnd, AVSEEK_FLAG_BACKWARD) < 0) {
        return 0.0;
    }
    int64_t end = INT64_MIN;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(&context, packet) >= 0) {
        if (packet->stream_index == video.index && packet->pts != AV_NOPTS_VALUE &&
            (packet->flags & AV_PKT_FLAG_DISCARD) == 0) {
            end = std::max(end, packet->pts + std::max<int64_t>(packet->duration, 0));
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return end > start ? double(end - start) * av_q2d(video.time_base) : 0.0;
}

std::string readFramesJson(const ReadFrames& frames) {
    std::string json;
    if (frames.decodeDelay > 0.0) {
        json += ",\"decode_delay\":" + jsonString(std::to_string(frames.decodeDelay));
    }
    if (frames.pictureSpan > 0.0) {
        json += ",\"picture_span\":" + jsonString(std::to_string(frames.pictureSpan));
    }
    if (frames.busiestSecond > 0) {
        json += ",\"busiest_second\":" + jsonString(std::to_string(frames.busiestSecond));
    }
    if (frames.packets > 0) {
        json += ",\"nb_read_packets\":" + jsonString(std::to_string(frames.packets)) +
                ",\"read_span\":" + jsonString(std::to_string(frames.seconds));
    }
    return json;
}

std::string videoJson(const AVStream& stream, const ReadFrames& frames) {
    const AVCodecParameters& codec = *stream.codecpar;
    std::ostringstream json;
    if (const char* format = av_get_pix_fmt_name(AVPixelFormat(codec.format))) {
        json << ",\"pix_fmt\":" << jsonString(format);
    }
    json << ",\"width\":" << codec.width << ",\"height\":" << codec.height
         << ",\"r_frame_rate\":" << rational(stream.r_frame_rate)
         << ",\"avg_frame_rate\":" << rational(stream.avg_frame_rate);
    if (stream.start_time != AV_NOPTS_VALUE) {
        json << ",\"start_time\":"
             << jsonString(std::to_string(double(stream.start_time) * av_q2d(stream.time_base)));
    }
    if (codec.sample_aspect_ratio.num > 0) {
        json << ",\"sample_aspect_ratio\":"
             << jsonString(std::to_string(codec.sample_aspect_ratio.num) + ':' +
                           std::to_string(codec.sample_aspect_ratio.den));
    }
    // Named as ffprobe names them, and left out where unspecified.
    const std::pair<const char*, const char*> colours[] = {
        {"color_space", codec.color_space != AVCOL_SPC_UNSPECIFIED
                            ? av_color_space_name(codec.color_space)
                            : nullptr},
        {"color_transfer", codec.color_trc != AVCOL_TRC_UNSPECIFIED
                               ? av_color_transfer_name(codec.color_trc)
                               : nullptr},
        {"color_primaries", codec.color_primaries != AVCOL_PRI_UNSPECIFIED
                                ? av_color_primaries_name(codec.color_primaries)
                                : nullptr},
    };
    for (const auto& [key, name] : colours) {
        if (name != nullptr) {
            json << ",\"" << key << "\":" << jsonString(name);
        }
    }
    if (const char* order = fieldOrderName(codec.field_order)) {
        json << ",\"field_order\":" << jsonString(order);
    }
    json << indexedFramesJson(stream) << readFramesJson(frames) << rotationJson(stream)
         << tagsJson(stream.metadata, {"timecode"});
    return json.str();
}

std::string streamJson(const AVStream& stream, const ReadFrames& frames) {
    const AVCodecParameters& codec = *stream.codecpar;
    const char* type = av_get_media_type_string(codec.codec_type);
    std::ostringstream json;
    json << "{\"codec_type\":" << jsonString(type != nullptr ? type : "unknown")
         << ",\"codec_name\":" << jsonString(avcodec_get_name(codec.codec_id));
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
        json << videoJson(stream, frames);
    } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
        json << ",\"sample_rate\":" << jsonString(std::to_string(codec.sample_rate))
             << ",\"channels\":" << codec.ch_layout.nb_channels;
    } else if (codec.codec_type == AVMEDIA_TYPE_DATA && codec.codec_tag != 0) {
        // A data stream is known by its tag ("tmcd", "gpmd"), as ffprobe's codec_tag_string.
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        json << ",\"codec_tag_string\":" << jsonString(av_fourcc_make_string(tag, codec.codec_tag));
    }
    json << '}';
    return json.str();
}

std::string formatJson(AVFormatContext& context) {
    std::ostringstream json;
    json << R"("format":{"format_name":)" << jsonString(context.iformat->name);
    if (context.duration != AV_NOPTS_VALUE) {
        json << ",\"duration\":"
             << jsonString(std::to_string(double(context.duration) / AV_TIME_BASE));
    }
    if (context.pb != nullptr) {
        if (const int64_t size = avio_size(context.pb); size >= 0) {
            json << ",\"size\":" << jsonString(std::to_string(size));
        }
    }
    json << tagsJson(context.metadata, {"timecode", "creation_time"}) << '}';
    return json.str();
}

// The stream a prober reads as the clip's video: the first one.
AVStream* firstVideoStream(AVFormatContext& context) {
    for (unsigned int index = 0; index < context.nb_streams; ++index) {
        if (context.streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            return context.streams[index];
        }
    }
    return nullptr;
}

std::string streamsJson(AVFormatContext& context) {
    ReadFrames frames;
    AVStream* video = firstVideoStream(context);
    if (video != nullptr) {
        const bool indexed = video->nb_frames > 0 && video->duration != AV_NOPTS_VALUE;
        if (indexed) {
            frames.busiestSecond = busiestSecond(indexedStarts(*video), video->time_base);
            frames.decodeDelay = firstDecodeDelay(context, *video);
            frames.pictureSpan = pictureSpan(context, *video);
        } else {
            frames = readVideoFrames(context, *video);
        }
    }
    std::string json = "\"streams\":[";
    for (unsigned int index = 0; index < context.nb_streams; ++index) {
        AVStream& stream = *context.streams[index];
        json +=
            (index > 0 ? "," : "") + streamJson(stream, &stream == video ? frames : ReadFrames{});
    }
    return json + ']';
}

std::string probe(const std::string& path) {
    AVFormatContext* context = nullptr;
    // "file:" keeps a name such as "a:b.mp4" from being read as a protocol.
    if (const int error = avformat_open_input(&context, ("file:" + path).c_str(), nullptr, nullptr);
        error < 0) {
        return errorAnswer(path, errorText(error));
    }
    std::string json;
    if (const int error = avformat_find_stream_info(context, nullptr); error < 0) {
        json = errorAnswer(path, errorText(error));
    } else {
        json = '{' + streamsJson(*context) + ',' + formatJson(*context) + '}';
    }
    avformat_close_input(&context);
    return json;
}

} // namespace

int main() {
    av_log_set_level(AV_LOG_QUIET);
    Reelprep::serveRequests(std::cin, std::cout, probe);
    return 0;
}
