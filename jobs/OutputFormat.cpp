#include "OutputFormat.h"

#include "RowsById.h"

namespace Reelprep {

namespace {

// A .mov's user data holds the camera's make and model, but ffmpeg writes no lens there.
constexpr Keeps WhatMovKeeps = Keeps::Rotation | Keeps::Timecode | Keeps::FieldOrder |
                               Keeps::DeepColour | Keeps::AudioTracks | Keeps::RecordingDate |
                               Keeps::ColourSpace | Keeps::CameraModel;

QList<OutputFormat> makeTable() {
    QList<OutputFormat> table;
    OutputFormat avi{.id = QStringLiteral("avi"),
                     .kind = JobKind::Plain,
                     .label = QStringLiteral("AVI"),
                     .description = QStringLiteral("The video stream copied as it is into an "
                                                   "AVI, with uncompressed audio."),
                     .extension = QStringLiteral("avi"),
                     .videoOption = QStringLiteral(" -vcodec copy"),
                     .audio = AudioCodec::PcmAsSource,
                     .keeps = Keeps::FieldOrder | Keeps::DeepColour | Keeps::AudioTracks |
                              Keeps::RecordingDate | Keeps::ColourSpace,
                     // No AVI code GStreamer knows for them.
                     .unreadByGStreamer = {QStringLiteral("prores"), QStringLiteral("hevc"),
                                           QStringLiteral("dnxhd")},
                     .cpuSecondsPerSecond = 0.03};
    table << avi;

    // A .mov is also read as a clip: the copy takes a tag of its own, so that it neither takes
    // its .mov clip's name nor is listed as a clip of its own next time.
    OutputFormat mov{.id = QStringLiteral("mov"),
                     .kind = JobKind::Plain,
                     .label = QStringLiteral("MOV"),
                     .description = QStringLiteral("The video stream copied as it is into a "
                                                   ".mov, with uncompressed audio: keeps the "
                                                   "clip's edit list (picture and sound in step "
                                                   "by themselves), a phone clip's turn, the "
                                                   "timecode and 24-bit sound."),
                     .extension = QStringLiteral("mov"),
                     .videoOption = QStringLiteral(" -vcodec copy"),
                     .audio = AudioCodec::PcmAsSource,
                     .plainNameTag = QStringLiteral("_copy"),
                     .keeps = WhatMovKeeps | Keeps::DataTracks,
                     .unreadByGStreamer = {QStringLiteral("dnxhd")},
                     .cpuSecondsPerSecond = 0.03};
    table << mov;

    OutputFormat huffyuv{.id = QStringLiteral("huffyuv"),
                         .kind = JobKind::HQ,
                         .label = QStringLiteral("HuffYUV"),
                         .description =
                             QStringLiteral("Robust and well know lossless codec but need an "
                                            "YV12->YUY2 conversion (slower)."),
                         .extension = QStringLiteral("avi"),
                         .videoOption = QStringLiteral(" -vcodec huffyuv -pix_fmt yuv422p"),
                         .audio = AudioCodec::PcmAsSource,
                         .writtenCodec = QStringLiteral("huffyuv"),
                         .bytesPerPixel = 0.6,
                         .evenWidth = true,
                         .keeps = Keeps::AudioTracks | Keeps::RecordingDate,
                         .lossless = true,
                         .cpuSecondsPerSecond = 0.44,

                         .intraFrame = true,
                         .segmentMegabytes = {.fullHd = 647,
                                              .uhd = 2625,
                                              .fullHdOneThread = 99,
                                              .uhdOneThread = 373},
                         .segmentCores = 7.8,
                         .segmentThreads = 3,
                         .segmentWaves = 2};
    table << huffyuv;

    OutputFormat ffvhuff{.id = QStringLiteral("ffvhuff"),
                         .kind = JobKind::HQ,
                         .label = QStringLiteral("FFVHuff"),
                         .description =
                             QStringLiteral("(not so)Experimental YV12 lossless codec, need a "
                                            "well-configured FFDSHOW/VFW installation. Compress "
                                            "better and faster than HuffYUV."),
                         .extension = QStringLiteral("avi"),
                         .videoOption = QStringLiteral(" -strict -2 -vcodec ffvhuff -pred 2"),
                         .audio = AudioCodec::PcmAsSource,
                         .writtenCodec = QStringLiteral("ffvhuff"),
                         .bytesPerPixel = 0.6,
                         .keeps = Keeps::DeepColour | Keeps::AudioTracks | Keeps::RecordingDate,
                         .lossless = true,
                         .unreadByGStreamer = {QStringLiteral("ffvhuff")},
                         .cpuSecondsPerSecond = 0.33,

                         .intraFrame = true,
                         .segmentMegabytes = {.fullHd = 621,
                                              .uhd = 2579,
                                              .fullHdOneThread = 90,
                                              .uhdOneThread = 363},
                         .segmentCores = 10.4,
                         .segmentThreads = 2,
                         .cutAutomatically = false};
    table << ffvhuff;

    OutputFormat dnxhr{
        .id = QStringLiteral("dnxhr"),
        .kind = JobKind::HQ,
        .label = QStringLiteral("DNxHR"),
        .description = QStringLiteral("DNxHR HQ (HQX, 10-bit, from deeper clips) in a .mov: "
                                      "opens in DaVinci Resolve on Linux and edits smoothly "
                                      "in Kdenlive and Shotcut; GStreamer (GNOME Videos, "
                                      "Pitivi) cannot open it."),
        .extension = QStringLiteral("mov"),
        .videoOption = QStringLiteral(" -vcodec dnxhd -profile:v dnxhr_hq -pix_fmt yuv422p"),
        .deepVideoOption =
            QStringLiteral(" -vcodec dnxhd -profile:v dnxhr_hqx -pix_fmt yuv422p10le"),
        .audio = AudioCodec::PcmAsSource,
        .writtenCodec = QStringLiteral("dnxhd"),
        .bytesPerPixel = 0.45,
        .minWidth = 256,
        .minHeight = 120,
        // ffmpeg's DNxHR encoder has no interlaced mode.
        .keeps = Keeps::Rotation | Keeps::Timecode | Keeps::DeepColour | Keeps::AudioTracks |
                 Keeps::RecordingDate | Keeps::ColourSpace | Keeps::CameraModel,
        .unreadByGStreamer = {QStringLiteral("dnxhd")},
        .cpuSecondsPerSecond = 0.60,

        .intraFrame = true,
        .segmentMegabytes = {.fullHd = 1349,
                             .uhd = 5396,
                             .fullHdOneThread = 145,
                             .uhdOneThread = 556},
        .segmentCores = 10.9,
        .segmentThreads = 3};
    table << dnxhr;

    OutputFormat prores{
        .id = QStringLiteral("prores"),
        .kind = JobKind::HQ,
        .label = QStringLiteral("ProRes"),
        .description = QStringLiteral("ProRes 422 HQ, 10-bit, in a .mov: opens in DaVinci "
                                      "Resolve on Linux and most editors."),
        .extension = QStringLiteral("mov"),
        // A fixed quantiser: prores_ks's own rate control tries every quantiser on every
        // slice, six times the CPU of DNxHR HQ for a worse picture (bench/README.md).
        .videoOption = QStringLiteral(" -vcodec prores_ks -profile:v 3 -qscale:v 4 -vendor apl0 "
                                      "-pix_fmt yuv422p10le"),
        .audio = AudioCodec::PcmAsSource,
        .writtenCodec = QStringLiteral("prores"),
        .bytesPerPixel = 0.45,
        .interlacedOption = QStringLiteral(" -flags +ildct"),
        .keeps = WhatMovKeeps,
        .cpuSecondsPerSecond = 0.90,

        .intraFrame = true,
        .segmentMegabytes = {.fullHd = 387,
                             .uhd = 1699,
                             .fullHdOneThread = 87,
                             .uhdOneThread = 329},
        .segmentCores = 12.8,
        .segmentThreads = 3};
    table << prores;

    OutputFormat ffv1{
        .id = QStringLiteral("ffv1"),
        .kind = JobKind::HQ,
        .label = QStringLiteral("FFV1"),
        .description = QStringLiteral("FFV1 lossless in a .mkv, the clip's bit depth and "
                                      "colour kept, checksums in every slice: smaller than "
                                      "HuffYUV; for Kdenlive, Shotcut and archives."),
        .extension = QStringLiteral("mkv"),
        // No slice count: the encoder picks one the frame size allows.
        .videoOption = QStringLiteral(" -vcodec ffv1 -level 3 -g 1 -slicecrc 1"),
        .audio = AudioCodec::PcmAsSource,
        .writtenCodec = QStringLiteral("ffv1"),
        .bytesPerPixel = 0.6,
        .keeps = Keeps::Timecode | Keeps::FieldOrder | Keeps::DeepColour | Keeps::AudioTracks |
                 Keeps::RecordingDate | Keeps::ColourSpace | Keeps::CameraModel | Keeps::LensModel,
        .lossless = true,
        .cpuSecondsPerSecond = 0.90,

        .intraFrame = true,
        .segmentMegabytes = {.fullHd = 486,
                             .uhd = 2007,
                             .fullHdOneThread = 374,
                             .uhdOneThread = 1504},
        .segmentCores = 2.4,
        .segmentThreads = 4};
    table << ffv1;

    OutputFormat mpeg1{
        .id = QStringLiteral("mpeg1"),
        .kind = JobKind::LQ,
        .label = QStringLiteral("MPEG1"),
        .description = QStringLiteral("MPEG-1 at CIF size, 16:9, with MP2 audio: small and "
                                      "light to play, but DaVinci Resolve does not read it."),
        .extension = QStringLiteral("mpg"),
        .videoOption = QStringLiteral(" -vcodec mpeg1video -b:v %1k").arg(LQVideoKbps),
        .audio = AudioCodec::Mp2,
        .writtenCodec = QStringLiteral("mpeg1video"),
        .videoKbps = LQVideoKbps,
        .frameShape = FrameShape::Cif,
        .mpeg1FrameRates = true,
        .keeps = Keeps::Timecode | Keeps::AudioTracks,
        .cpuSecondsPerSecond = 0.25};
    table << mpeg1;

    OutputFormat dnxhrLB{
        .id = QStringLiteral("dnxhr-lb"),
        .kind = JobKind::LQ,
        .label = QStringLiteral("DNxHR LB"),
        .description = QStringLiteral("DNxHR LB in a .mov, at most 960 pixels on the long "
                                      "side: a proxy DaVinci Resolve on Linux opens; GStreamer "
                                      "(GNOME Videos, Pitivi) cannot."),
        .extension = QStringLiteral("mov"),
        .videoOption = QStringLiteral(" -vcodec dnxhd -profile:v dnxhr_lb -pix_fmt yuv422p"),
        .audio = AudioCodec::PcmAsSource,
        .writtenCodec = QStringLiteral("dnxhd"),
        .bytesPerPixel = 0.1,
        .frameShape = FrameShape::Proxy,
        .minWidth = 256,
        .minHeight = 120,
        .keeps = Keeps::Rotation | Keeps::Timecode | Keeps::AudioTracks | Keeps::RecordingDate |
                 Keeps::ColourSpace | Keeps::CameraModel,
        .unreadByGStreamer = {QStringLiteral("dnxhd")},
        .cpuSecondsPerSecond = 0.35,

        .intraFrame = true,
        .segmentMegabytes = {.fullHd = 458,
                             .uhd = 1043,
                             .fullHdOneThread = 83,
                             .uhdOneThread = 254},
        .segmentCores = 6,
        .segmentThreads = 3};
    table << dnxhrLB;

    OutputFormat proresProxy{
        .id = QStringLiteral("prores-proxy"),
        .kind = JobKind::LQ,
        .label = QStringLiteral("ProRes Proxy"),
        .description = QStringLiteral("ProRes 422 Proxy in a .mov, at most 960 pixels on the "
                                      "long side: a proxy for DaVinci Resolve and most "
                                      "editors."),
        .extension = QStringLiteral("mov"),
        // A fixed quantiser, as ProRes HQ: near the profile's own bit rate.
        .videoOption = QStringLiteral(" -vcodec prores_ks -profile:v 0 -qscale:v 8 -vendor apl0 "
                                      "-pix_fmt yuv422p10le"),
        .audio = AudioCodec::PcmAsSource,
        .writtenCodec = QStringLiteral("prores"),
        .bytesPerPixel = 0.1,
        .frameShape = FrameShape::Proxy,
        .keeps = WhatMovKeeps,
        .cpuSecondsPerSecond = 0.39,

        .intraFrame = true,
        .segmentMegabytes = {.fullHd = 206, .uhd = 793, .fullHdOneThread = 68, .uhdOneThread = 239},
        .segmentCores = 6,
        .segmentThreads = 3};
    table << proresProxy;

    // Its stand-in where the proxy cannot be copied writes the same container, for the same
    // name.
    OutputFormat camera{
        .id = QStringLiteral("camera"),
        .kind = JobKind::LQ,
        .label = QStringLiteral("Camera's proxy"),
        .description = QStringLiteral("The proxy the camera recorded beside the clip (GoPro "
                                      ".LRV, DJI .LRF, Sony SUB/) copied as it is into a .mov: "
                                      "nothing is encoded. Where the camera recorded none, or "
                                      "it does not match its clip, a ProRes Proxy is made."),
        .extension = QStringLiteral("mov"),
        .videoOption = QStringLiteral(" -vcodec copy"),
        .audio = AudioCodec::PcmAsSource,
        .keeps = WhatMovKeeps,
        .cameraProxyFallback = QStringLiteral("prores-proxy"),
        .cpuSecondsPerSecond = 0.03};
    table << camera;
    return table;
}

} // namespace

const QString& OutputFormat::codecOptionFor(int bitDepth) const {
    return bitDepth > 8 && !deepVideoOption.isEmpty() ? deepVideoOption : videoOption;
}

bool readByGStreamer(const OutputFormat& format, const QString& codec) {
    return !format.unreadByGStreamer.contains(codec);
}

const QList<OutputFormat>& outputFormats() {
    static const QList<OutputFormat> table = makeTable();
    return table;
}

QList<const OutputFormat*> outputFormatsOf(JobKind kind) {
    QList<const OutputFormat*> formats;
    for (const OutputFormat& format : outputFormats()) {
        if (format.kind == kind) {
            formats << &format;
        }
    }
    return formats;
}

const OutputFormat* findOutputFormat(QStringView id) {
    return rowWithId(outputFormats(), id);
}

const OutputFormat& defaultOutputFormat(JobKind kind) {
    return *outputFormatsOf(kind).constFirst();
}

} // namespace Reelprep
