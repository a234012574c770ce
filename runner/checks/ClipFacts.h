#pragma once

#include "CameraSidecar.h"
#include "MediaInfo.h"

#include <QString>

namespace Reelprep {

// One line of what a clip holds, to show under its path: "0:12 · 1920x1080 · 29.97 fps VFR ·
// H.264 10-bit · BT.2020 HLG · 2 audio tracks · 48 MB · 3 parts joined". Pure.
class ClipFacts {
public:
    // `info`: the recording as probed (its parts joined, PartsAgreement::joinedInfo); `parts`:
    // how many files it is made of; `sidecar`: what the camera wrote beside it, if anything
    // (it tells a log gamma that the video's own tags do not).
    static QString line(const MediaInfo& info, qsizetype parts = 1,
                        const CameraSidecar& sidecar = {});
    // "0:07", "12:30", "1:02:03": whole seconds, rounded.
    static QString length(double seconds);
    // "H.264" for "h264": the name editors show for the codecs cameras record; others as the
    // prober names them.
    static QString codecName(const QString& proberName);
};

} // namespace Reelprep
