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

    // ffprobe's arguments that count the video packets of `file` (a part of a format that codes
    // every frame on its own: one packet a frame), reading them all.
    static QStringList packetCountArguments(const QString& file);
    // ffprobe's answer to packetCountArguments(); -1 where it gave none.
    static qint64 parsePacketCount(const QByteArray& answer);
};

} // namespace Reelprep
