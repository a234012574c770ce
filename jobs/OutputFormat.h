#pragma once

#include "JobKind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Reelprep {

// What an output's container and codec can keep of its source, for the notes that say what
// a job leaves behind.
enum class Keeps : unsigned {
    Nothing = 0,
    Rotation = 1U << 0,      // a rotation flag
    Timecode = 1U << 1,      // a start timecode
    FieldOrder = 1U << 2,    // interlaced fields, with their order recorded
    DeepColour = 1U << 3,    // more than 8 bits per component
    AudioTracks = 1U << 4,   // more than one audio track
    RecordingDate = 1U << 5, // when the camera recorded it (creation_time)
    ColourSpace = 1U << 6,   // the colours the picture is tagged with (BT.2020, HDR)
    CameraModel = 1U << 7,   // the camera's maker and model as tags ("make", "model")
    LensModel = 1U << 8,     // the lens as a tag
    DataTracks = 1U << 9,    // the camera's data tracks (GoPro telemetry, timecode tracks)
};
constexpr Keeps operator|(Keeps a, Keeps b) {
    return Keeps(unsigned(a) | unsigned(b));
}
constexpr bool keeps(Keeps set, Keeps property) {
    return (unsigned(set) & unsigned(property)) != 0;
}

// How a format's audio is written when the job keeps audio.
enum class AudioCodec {
    PcmAsSource, // 24-bit PCM from a 24-bit PCM source, else 16-bit (" -acodec pcm_s16le")
    Mp2,         // MPEG-1 Layer II at 44.1 kHz, LQAudioKbps
};

// The frame an output is written in.
enum class FrameShape {
    Source, // the source's size, upright
    Proxy,  // at most ProxyLongSide on the long side, square pixels
    // MPEG-1 at CIF: a 16:9 source fills 352x288 flagged 16:9; MPEG-1 flags no other shape at
    // CIF, so any other gets square pixels, CifLongSide on the long side.
    Cif,
};

// One output format: everything the window, the command line, the job table, the disk guard
// and the output check need to know of it. Rows live in outputFormats(); adding a format is
// adding a row there.
struct OutputFormat {
    QString id{}; // "dnxhr": the command line's name and what the settings store
    JobKind kind = JobKind::Plain;
    QString label{};       // the window's list item: "DNxHR"
    QString description{}; // shown below the list
    QString extension{};   // "mov", lower case
    // ffmpeg's codec options (each begins with a space) for a source of 8 bits per component,
    // and for a deeper one; `deepVideoOption` empty: the same for both. The frame's size,
    // rate and fields are added to them for each source (VideoOption).
    QString videoOption{};
    QString deepVideoOption{};
    AudioCodec audio = AudioCodec::PcmAsSource;
    QString writtenCodec{}; // ffprobe's name of the video codec it writes; empty: the input's
    // The disk guard's size of the video: bytes per pixel of each written frame, or a fixed
    // bit rate; neither: the input's own size (a stream copy).
    double bytesPerPixel = 0.0;
    int videoKbps = 0;
    FrameShape frameShape = FrameShape::Source;
    // Frame rates outside MPEG-1's set are changed to 25 or 30 fps.
    bool mpeg1FrameRates = false;
    // The smallest frame the encoder takes, and whether it needs an even width.
    int minWidth = 0;
    int minHeight = 0;
    bool evenWidth = false;
    // Codec options that make the encoder code the two fields of an interlaced source apart.
    QString interlacedOption{};
    // What a plain copy's name adds to its clip's ("_copy": "clip_copy.mov"); HQ and LQ
    // outputs are tagged by their kind.
    QString plainNameTag{};
    Keeps keeps = Keeps::Nothing;
    // Every picture decodes exactly as it was given to the encoder: where the output keeps the
    // source's pixel format and frames, its frames equal the source's bit for bit.
    bool lossless = false;
    // The video codecs (ffprobe's names) GStreamer (GNOME Videos, Pitivi) finds no decoder for
    // in this format's file; for a transcode, its written codec or none. MLT, MediaInfo and
    // ffmpeg read every output.
    QStringList unreadByGStreamer{};
    // The proxy the camera recorded is copied (InputFile::cameraProxies); where the camera
    // recorded none or it does not match its clip, the format with this id is made from the
    // clip instead. Empty: the clip is read.
    QString cameraProxyFallback{};
    // ffmpeg's CPU seconds per second of a 1080p clip (bench_formats): how heavy a job of this
    // format is beside the others of a run, for the share of the run's work it stands for.
    double cpuSecondsPerSecond = 0.0;
    // Every frame is coded on its own: a clip can be encoded in segments by several ffmpeg at
    // once and their parts joined without re-encoding, frame for frame the single pass's file.
    bool intraFrame = false;
    // What one ffmpeg writing it from an HD (1920x1080) and a 4K (3840x2160) source holds at its
    // most, in megabytes (peak RSS, bench/README.md), at ffmpeg's default threads on the 15 cores
    // measured and at one thread: what each segment's ffmpeg is counted with, by its threads.
    struct SegmentMemory {
        int fullHd = 0;
        int uhd = 0;
        int fullHdOneThread = 0;
        int uhdOneThread = 0;
    };
    SegmentMemory segmentMegabytes{};
    // The cores one ffmpeg writing it from a 4K source keeps busy when all 15 of the machine
    // measured are offered (its CPU seconds over its wall seconds): what a single pass leaves
    // idle, and so whether segments gain, on a machine of any size.
    double segmentCores = 1.0;
    // The threads each segment's ffmpeg is given: the fewest that keep its encoder from waiting
    // (bench_segments; FFV1's slice threads wait on one another, so it gets more).
    int segmentThreads = 2;
    // The parts each segment's ffmpeg slot writes in turn: one where the encoder costs more to
    // start than the join's copy (FFV1 clears 1.5 GB first); two for the large AVI files, so
    // that the join takes the first round's parts while the second's are written.
    int segmentWaves = 1;
    // `--segments auto` cuts it where cores sit idle; false where one pass already keeps pace
    // with the disk and segments came out slower (FFVHuff, bench_segments). A count given cuts it.
    bool cutAutomatically = true;

    // The codec option for a source of `bitDepth` bits per component.
    const QString& codecOptionFor(int bitDepth) const;
    // The video stream is copied as it is, not encoded.
    bool copiesStream() const { return writtenCodec.isEmpty(); }
    bool readsCameraProxy() const { return !cameraProxyFallback.isEmpty(); }
    // AVI has no edit list and takes its header's frame rate as given.
    bool inAvi() const { return extension == QStringLiteral("avi"); }
};

// Whether GStreamer decodes `codec` (ffprobe's name) in this format's file.
bool readByGStreamer(const OutputFormat& format, const QString& codec);

// Every format, plain first, then HQ and LQ, each kind's default first.
const QList<OutputFormat>& outputFormats();
// The formats of one kind, in the table's order.
QList<const OutputFormat*> outputFormatsOf(JobKind kind);
// The format with this id (any letter case), or nullptr.
const OutputFormat* findOutputFormat(QStringView id);
// The AVI copy, HuffYUV and MPEG-1: each kind's first row.
const OutputFormat& defaultOutputFormat(JobKind kind);

// The LQ proxy's bit rates in kbit/s: the MPEG-1 row's options carry them, and the disk-space
// estimate reads them too.
inline constexpr int LQVideoKbps = 3000;
inline constexpr int LQAudioKbps = 128;
// A proxy's longest displayed side at most, in pixels.
inline constexpr int ProxyLongSide = 960;
// The long side of an MPEG-1 proxy of a source that is not 16:9.
inline constexpr int CifLongSide = 352;

} // namespace Reelprep
