// reelprep-probe: tells what media files hold, one after another, in one process, so a run pays
// for loading the media libraries once instead of once per file (loading them is most of what
// an ffprobe per file costs; bench/README.md has the figures). Reads paths from standard input,
// each ended by a NUL byte; answers each with one line of JSON on standard output, in the shape of
// `ffprobe -show_entries
// format=duration,size,format_name:stream=codec_type,codec_name,pix_fmt,width,
// height,r_frame_rate,avg_frame_rate,sample_rate,channels -of json`, or {"error":"..."} when the
// file cannot be read. Ends at the end of its input. The runner kills it when an answer is late.
#include "ProbeProtocol.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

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

std::string streamJson(const AVStream& stream) {
    const AVCodecParameters& codec = *stream.codecpar;
    const char* type = av_get_media_type_string(codec.codec_type);
    std::ostringstream json;
    json << "{\"codec_type\":" << jsonString(type != nullptr ? type : "unknown")
         << ",\"codec_name\":" << jsonString(avcodec_get_name(codec.codec_id));
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
        if (const char* format = av_get_pix_fmt_name(AVPixelFormat(codec.format))) {
            json << ",\"pix_fmt\":" << jsonString(format);
        }
        json << ",\"width\":" << codec.width << ",\"height\":" << codec.height
             << ",\"r_frame_rate\":" << rational(stream.r_frame_rate)
             << ",\"avg_frame_rate\":" << rational(stream.avg_frame_rate) << rotationJson(stream);
    } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
        json << ",\"sample_rate\":" << jsonString(std::to_string(codec.sample_rate))
             << ",\"channels\":" << codec.ch_layout.nb_channels;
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
    json << '}';
    return json.str();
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
        json = "{\"streams\":[";
        for (unsigned int index = 0; index < context->nb_streams; ++index) {
            json += (index > 0 ? "," : "") + streamJson(*context->streams[index]);
        }
        json += "]," + formatJson(*context) + '}';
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
