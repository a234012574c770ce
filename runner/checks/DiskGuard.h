#pragma once

#include "Job.h"
#include "MediaInfo.h"

#include <QString>

namespace Reelprep {

// Keeps a job from filling the disk: estimates its output's size from the probed input and
// the job kind, and compares it, with room to spare, to the free space where the output goes.
// Pure functions but fileSystemFreeBytes.

// Rough size of the job's output in bytes; 0 when the input says too little to tell, or what
// it says gives a size no file could have (a damaged header's length). From the
// job's format (OutputFormat): a stream copy, the input's size plus the PCM audio; a format
// with bytes per pixel, that many for each pixel and frame it writes plus the PCM audio; the
// fixed-rate MPEG-1 proxy, its video and MP2 bit rates plus the program stream's overhead.
qint64 estimateOutputBytes(const Job& job, const MediaInfo& input);

// The estimate plus 10 % and 64 MiB, so the file system never runs quite full; at most the
// largest qint64.
qint64 requiredBytes(qint64 estimate);

// "not enough disk space: needs about 780 MB, 512 MB free", or empty when the output fits, the
// requirement is unknown (0) or the free space is (negative).
QString diskSpaceProblem(qint64 required, qint64 freeBytes);

// Bytes free for this user on the file system holding `folder`; -1 when that cannot be told.
qint64 fileSystemFreeBytes(const QString& folder);

// 999 bytes, 1.5 kB, 12 MB, 650 MB, 1.2 GB: decimal units, as file managers show them.
QString readableSize(qint64 bytes);

} // namespace Reelprep
