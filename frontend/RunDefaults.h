#pragma once

#include "engine/RunSettings.h"

#include <QString>

namespace Reelprep {

// What both front ends start a run from: the engine's defaults, with the probe helper that
// belongs to these programs.
class RunDefaults {
public:
    static RunSettings settings();
    // The helper installed beside this program (LIBEXECDIR/reelprep), else the one in the
    // build tree; empty when neither is there, and files are then probed with ffprobe.
    static QString probeHelper();
};

} // namespace Reelprep
