#pragma once

#include "MediaInfo.h"

#include <QString>

namespace Reelprep {

// Decides whether a file that ffmpeg wrote, exit code 0 or not, is a whole conversion of its
// input: ffprobe opens it, it has a video stream, an audio stream when one is expected, and it
// lasts as long as the input within 0.5 s or 2 %, whichever is more. Pure function.
// Returns why not, or an empty string when the output passes. An input duration that is not
// known skips the length test.
QString outputProblem(const MediaInfo& output, const MediaInfo& input, bool audioExpected);

} // namespace Reelprep
