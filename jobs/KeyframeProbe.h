#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// Where a clip's keyframes are, as ffprobe lists its video packets: the places a segment can
// start decoding (SegmentPlan). Only the packets are read, nothing is decoded. Pure.
class KeyframeProbe {
public:
    // ffprobe's arguments for `input`: the video packets' times and flags, and the file's start.
    static QStringList arguments(const QString& input);

    struct Keyframes {
        // Each keyframe's time from the file's start, as -copyts -start_at_zero gives it.
        QList<double> seconds;
        // The first picture's time from the file's start: a video that starts after its sound.
        double firstPictureSeconds = 0.0;
        bool found = false; // ffprobe listed at least one keyframe
    };
    // ffprobe's answer to arguments().
    static Keyframes parse(const QByteArray& listing);
};

} // namespace Reelprep
