#pragma once

#include "FrameRate.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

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
    int rotation = 0;   // degrees the picture is turned for display (a phone held upright)
    QString audioCodec; // "aac", "pcm_s24le": the first track's
    // Every audio track's codec name, in the file's order ("none" or empty where the prober
    // knows no codec for it).
    QStringList audioTrackCodecs;
    int audioSampleRate = 0;
    int audioChannels = 0;
    double durationSeconds = 0.0;
    qint64 sizeBytes = 0;

    // Bits per colour component of the video, from its pixel format: 8 for "yuv420p", 10 for
    // "yuv422p10le" or "p010le"; 8 when the format is unknown.
    int bitDepth() const;
};

} // namespace Reelprep
