#pragma once

#include "MediaInfo.h"

#include <QList>
#include <QString>

namespace Reelprep {

// Whether the parts of a recording, as probed, may be joined into one clip: the camera split
// one recording only where every part has the same codec, frame size, rate, pixel format and
// sound, and each starts where the one before it ended. That is told by the timecode (which
// continues within a frame), else for MPEG-TS by its first timestamp (the same), else by the
// recording time (within two seconds of the previous part's end, the time's own grain); where
// the parts tell none of these, their names stand. Parts are joined from the first up to the
// first one that does not agree; it and every part after it are kept apart. Pure.
struct PartsAgreement {
    qsizetype joined = 1; // the parts from the first on that are joined (1: the first alone)
    QString why;          // why the part at `joined` is kept apart; empty when all are joined

    static PartsAgreement of(const QList<MediaInfo>& parts);
    // The recording of the joined parts as one input: the first part's streams, and the
    // frames, seconds and bytes of all of them.
    static MediaInfo joinedInfo(const QList<MediaInfo>& parts);
    // Why the camera's proxy does not show its clip (another frame rate, or a length more than
    // a frame off), or empty when it does.
    static QString proxyMismatch(const MediaInfo& clip, const MediaInfo& proxy);
};

} // namespace Reelprep
