#pragma once

#include "FrameRate.h"

#include <QString>

namespace Reelprep {

// What ffprobe tells about a media file; zeros where it said nothing.
struct MediaInfo {
    bool readable = false; // ffprobe opened the file
    QString problem;       // why not, in ffprobe's words, when it could not
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0;
    int height = 0;
    FrameRate frameRate;
    int audioSampleRate = 0;
    int audioChannels = 0;
    double durationSeconds = 0.0;
    qint64 sizeBytes = 0;
};

} // namespace Reelprep
