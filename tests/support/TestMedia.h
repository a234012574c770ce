#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Small real media files for the tests, made with ffmpeg's lavfi sources, and ffprobe's view
// of what the program wrote. Blocking helpers, for tests only.
namespace TestMedia {

struct ClipSpec {
    bool withAudio = true;
    int framesPerSecond = 25;
    double seconds = 1.0;
    // The index (moov) before the media data, so a file cut short still opens.
    bool indexFirst = false;
    int width = 320;
    int height = 180;
    QString pixelFormat = QStringLiteral("yuv420p"); // "yuv420p10le": 10-bit H.264
    QString audioCodec = QStringLiteral("aac");      // "pcm_s24le" needs the "mov" container
    QString container = QStringLiteral("mp4");       // the cached copy's extension
    QString videoCodec = QStringLiteral("libx264");  // "libx265" for HEVC
    int audioTracks = 1;                             // with audio
    int rotation = 0; // degrees, as a phone held upright records them
    // The rate as a fraction ("30000/1001"); empty: framesPerSecond.
    QString exactRate{};
    int bFrames = 0;            // as cameras encode: frames stored out of their shown order
    QString timecode{};         // a start timecode, "10:00:00:00" (a data track in MP4 and MOV)
    bool interlaced = false;    // two fields per frame, top field first, as 1080i camcorders
    bool droppedFrames = false; // one frame in seven missing, the rest at their times
    QString channelLayout{};    // each track's layout ("5.1"); empty: mono
    // Cut to this many seconds without re-encoding (ffmpeg -t S -c copy, as the lossless
    // cutters do): with B-frames, pictures outlast the duration the index states. 0: whole.
    double trimmedTo = 0.0;
    // A black picture with one white frame, and silence with a beep, both at this second; 0:
    // the usual test pattern and tone.
    double flashAndBeepAt = 0.0;
    // More flashes and beeps, at these seconds (with flashAndBeepAt).
    QList<double> moreFlashesAt{};
    // Twice the rate between these seconds, as phones record a fast scene: the clip is made at
    // twice its rate and every other frame outside the part is left out, the rest at their
    // times. Equal: one rate throughout.
    double fasterFrom = 0.0;
    double fasterTo = 0.0;
    // One colour filling the picture ("0xFE0000"), written and tagged as BT.709 as HD cameras
    // do; empty: the test pattern.
    QString solidColour{};
    // The container's creation_time tag, as cameras write the recording date; empty: none.
    QString creationTime{};
    // Tagged BT.2020 with the HLG transfer, as HDR phones and cameras record.
    bool hlg = false;
    // A GoPro telemetry track ("gpmd" data) beside the picture, in MP4 and MOV, in place of the
    // timecode track. ffmpeg writes no telemetry: it writes the timecode track (of `timecode`,
    // else 01:00:00:00) and its sample entry is renamed "gpmd", which ffmpeg then reads as such.
    bool telemetry = false;
    // A keyframe every this many frames and nowhere else, as cameras keep their GOP; 0: where
    // the encoder puts them.
    int keyframeEvery = 0;
};

// Writes an H.264 (+ audio) clip to `path`, 320x180 yuv420p with AAC unless clipSpec says
// otherwise; false (with a test warning) on failure.
bool makeClip(const QString& path, const ClipSpec& clipSpec = {});

// Splits a clip into parts at the given seconds (each a keyframe's) without re-encoding, as a
// camera splits a long recording: every part after the first gets the timecode and recording
// time its start has in the clip. Returns the parts' paths ("stem1.ext", "stem2.ext"...
// beside `stemPath`), empty on failure.
QStringList splitAt(const QString& clip, const QList<double>& seconds, const QString& stemPath,
                    const ClipSpec& clipSpec);

// Copies a clip made once per clipSpec and process, which is much faster than encoding again.
bool copyClip(const QString& path, const ClipSpec& clipSpec = {});

// Writes `bytes` to `path`, replacing it; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
// A 3D LUT (.cube, LUT_3D_SIZE 2) that turns every colour into pure blue: what it touched is
// plain to see.
QByteArray blueLut();

// The file's bytes; empty when it cannot be read.
QByteArray contents(const QString& path);

// Bytes overwritten inside the video frame in the middle of the file: ffmpeg reads on,
// reporting decode errors, and conceals them; every frame stays in place.
bool damageMiddle(const QString& path);
// Bytes overwritten across several frames in the middle of the media data: ffmpeg reads on,
// reporting decode errors, and drops the frames it cannot split into their parts.
bool damageFramesInMiddle(const QString& path);
// The second half gone: ffmpeg converts the first half and exits 0 (for an index-first clip).
bool cutOffHalf(const QString& path);

// ffprobe's streams of a file as JSON objects, first video then audio; empty when unreadable.
QJsonObject videoStream(const QString& path);
QJsonObject audioStream(const QString& path);

// Where a flashAndBeepAt clip's flash and beep begin in `path`, in seconds, as ffmpeg decodes
// it; negative where either is not found.
struct FlashAndBeep {
    double flash = -1.0;
    double beep = -1.0;
};
FlashAndBeep flashAndBeep(const QString& path);
// Every flash and beep of a clip with moreFlashesAt, in order: the n-th flash with the n-th
// beep; a missing one is negative.
QList<FlashAndBeep> flashesAndBeeps(const QString& path);

// The colour of the first frame's middle as ffmpeg decodes it to RGB, "R,G,B"; empty when it
// cannot be read.
QString middleColour(const QString& path);

// The container's tags as ffprobe reads them: "creation_time", "date", "make"...
QJsonObject formatTags(const QString& path);

// Temporary outputs ("*.reelprep-partial*") left in a folder or its sub-folders.
QStringList partialFiles(const QString& folder);

// MediaInfo's first track of each type ("General", "Video", "Audio", ...) as its JSON gives it;
// empty when mediainfo cannot read the file.
QHash<QString, QJsonObject> mediaInfoTracks(const QString& path);

// Runs a program to its end and returns its exit code (-1 when it could not start).
int runProgram(const QString& program, const QStringList& arguments, QByteArray* output = nullptr);

} // namespace TestMedia
