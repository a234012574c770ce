#pragma once

#include "DiskGuard.h"
#include "FrameHashes.h"

#include <QString>
#include <chrono>
#include <functional>

namespace Reelprep {

// How the checks around each job probe files and learn the free disk space.
struct CheckSettings {
    // Probes each input before its job (disk space, frame rate) and checks each output after
    // it. Found like ffmpeg; when it cannot be started, the run goes on without these checks
    // and the log says so once. Empty turns the checks off without a word (for tests that
    // stand a fake in for ffmpeg).
    QString ffprobeProgram = QStringLiteral("ffprobe");
    // reelprep-probe, which answers for every file in one process instead of an ffprobe per
    // file. The front ends set it (RunDefaults); empty: ffprobe per file.
    QString probeHelperProgram;
    // How long one file's probe may take before the runner gives up on it.
    std::chrono::milliseconds probeTimeout{30000};
    // The thorough check (FrameCheck): once an output passed its check, ffmpeg decodes all of
    // it, and a lossless output's frames are compared with the source's.
    bool verifyFrames = false;
    // With verifyFrames: the output's per-frame hashes are kept beside it (OUTPUT.framemd5).
    bool keepFrameHashes = false;
    // The ffmpeg muxer that hashes frames for the thorough check (FrameHashes::muxer).
    QString frameHashMuxer() const { return FrameHashes::muxer(keepFrameHashes); }
    // Bytes free on the file system holding the given folder; negative when unknown. Called on
    // the runner's thread before each job that looks at its input.
    std::function<qint64(const QString& folder)> freeBytes = fileSystemFreeBytes;
};

} // namespace Reelprep
