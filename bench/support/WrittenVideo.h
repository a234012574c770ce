#pragma once

#include <QString>

// The video of a written file as ffprobe sees it: the frame, the bytes of its packets (without
// the container's and the audio's), its fourcc and its profile.
struct WrittenVideo {
    int width = 0;
    int height = 0;
    qint64 bytes = 0;
    QString tag;     // "apch"
    QString profile; // "HQ"
};

// Ends the program when ffprobe cannot read the file.
WrittenVideo writtenVideo(const QString& path);
