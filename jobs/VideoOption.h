#pragma once

#include "MediaInfo.h"
#include "OutputFormat.h"

#include <QString>

namespace Reelprep {

// The frame a proxy of a width x height picture gets: at most ProxyLongSide on the long side,
// never larger than the picture, even sizes; the same scaling as the proxy formats' filter.
struct FrameSize {
    int width = 0;
    int height = 0;
};
FrameSize proxyFrameSize(int width, int height);

// The picture as shown: pixels made square, turned upright; 0x0 when the probe did not tell.
FrameSize displayedFrame(const MediaInfo& input);

// ffmpeg's video options of `format` for `input`: its codec options for the source's bit depth,
// the frame's shape, and the fields of an interlaced source kept apart (edit formats) or woven
// into frames (proxies). A MediaInfo{} (nothing probed) gives the format's options for an
// ordinary 8-bit progressive 16:9 clip. `rateFilter` ("fps=60000/1001": the rate a variable-rate
// clip is made constant at) goes last in the filter chain, after the scaling.
QString videoOptionFor(const OutputFormat& format, const MediaInfo& input,
                       const QString& rateFilter = {});

} // namespace Reelprep
