#pragma once

#include "FrameRate.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// One audio track of a file, as the prober names it.
struct AudioTrack {
    QString codec; // "aac"; "none" or empty where the prober knows no codec for it
    int channels = 0;
};

// What the prober (ffprobe or the probe helper) tells about a media file; zeros where it said
// nothing.
struct MediaInfo {
    bool readable = false; // the prober opened the file
    QString problem;       // why not, in the prober's words, when it could not
    QString container;     // ffprobe's format name: "mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm"
    bool hasVideo = false;
    bool hasAudio = false;
    QString videoCodec;  // ffprobe's codec name: "h264", "dnxhd"
    QString pixelFormat; // "yuv420p", "yuv422p10le"
    int width = 0;
    int height = 0;
    FrameRate frameRate;
    int rotation = 0;         // degrees the picture is turned for display (a phone held upright)
    double pixelAspect = 1.0; // a pixel's width over its height: 64/45 for widescreen PAL
    // "progressive", or the interlaced orders "tt" and "bt" (top field shown first), "bb" and
    // "tb"; empty where the prober could not tell.
    QString fieldOrder;
    // The colours the picture is tagged with, in ffprobe's names ("bt2020", "arib-std-b67",
    // "bt2020nc"); empty where untagged.
    QString colourPrimaries;
    QString colourTransfer;
    QString colourMatrix;
    QString timecode; // the start timecode, "10:00:00:00"; empty when the file has none
    // When the camera recorded it, as the container's creation_time tag says
    // ("2024-05-01T10:20:30.000000Z"); empty when it has none.
    QString creationTime;
    // Video frames the prober counted and the seconds they span: the whole stream where the
    // container indexes it (MP4, MOV, AVI), else the first minute read from the file.
    qint64 frameCount = 0;
    double frameSeconds = 0.0;
    bool framesIndexed = false; // the count covers the whole stream
    // The most video frames that start within one second anywhere in the counted frames: the
    // rate of a variable-rate clip's fastest part (a phone's 59.94 fps stretch in a 29.97 fps
    // clip). 0 where the prober did not count them.
    qint64 busiestSecondFrames = 0;
    // Where the frames are indexed: the seconds from the start to the end of the last picture
    // shown, as ffmpeg decodes the stream; a clip cut without re-encoding carries pictures past
    // frameSeconds. 0 where the prober could not tell.
    double pictureSeconds = 0.0;
    // How long after its first frame is decoded the video's first picture is shown (a clip with
    // B-frames: two frames, typically): a stream copied into AVI, which has no edit list, shows
    // its picture that much later than its sound begins. 0 where none or not told.
    double decodeDelaySeconds = 0.0;
    // Each data stream's tag, in the file's order: "tmcd" (a timecode track), "gpmd" (GoPro's
    // telemetry); "" where it has none.
    QStringList dataTracks;
    // The video's first timestamp: where an MPEG-TS part of a recording shows it continues the
    // part before it. 0 where none or not told.
    double startSeconds = 0.0;
    QString audioCodec;            // "aac", "pcm_s24le": the first track's
    QList<AudioTrack> audioTracks; // every audio track, in the file's order
    int audioSampleRate = 0;
    int audioChannels = 0;
    double durationSeconds = 0.0;
    qint64 sizeBytes = 0;

    // Bits per colour component of the video, from its pixel format: 8 for "yuv420p", 10 for
    // "yuv422p10le" or "p010le"; 8 when the format is unknown.
    int bitDepth() const;
    // Fields shot one after the other (1080i): a known order other than progressive.
    bool interlaced() const;
    // Frames counted over their seconds differ from the stated rate by more than 0.5 %: frames
    // were dropped or the camera varied its rate (phones, screen recorders).
    bool variableRate() const;
    // The frames per second of the clip's fastest part: its busiest second, or its frames over
    // their seconds where that is more (or the only one told); 0 where neither is known.
    double fastestRate() const;
    // "BT.2020 HLG", "BT.2020 PQ", "BT.2020", "DCI-P3"...: colours a reader shows wrongly unless
    // the output is tagged with them; empty for BT.709, for an SD picture's BT.601 (what readers
    // take an untagged SD picture for) and for an untagged one.
    QString wideColourName() const;
};

} // namespace Reelprep
