#pragma once

#include "Job.h"
#include "JobOptions.h"

#include <QList>
#include <QStringList>
#include <array>
#include <cstddef>

namespace Reelprep {

// Positions in audio_options and video_options.
inline constexpr std::size_t AudioNone = 0;
inline constexpr std::size_t AudioPcm = 1;
inline constexpr std::size_t AudioMp2 = 2;
inline constexpr std::size_t VideoCopy = 0;
inline constexpr std::size_t VideoHuffYUV = 1;
inline constexpr std::size_t VideoFFVHuff = 2;
inline constexpr std::size_t VideoMpeg1 = 3;

// The LQ proxy's bit rates in kbit/s: its option texts carry them, and the disk-space estimate
// reads them from here.
inline constexpr int LQVideoKbps = 3000;
inline constexpr int LQAudioKbps = 128;

// ffmpeg option texts. Each begins with one space: argument lines are plain concatenations.
inline const std::array<QString, 3> audio_options = {
    QStringLiteral(" -an"),
    QStringLiteral(" -acodec pcm_s16le"),
    QStringLiteral(" -acodec mp2 -ar 44100 -b:a %1k").arg(LQAudioKbps),
};
inline const std::array<QString, 4> video_options = {
    QStringLiteral(" -vcodec copy"),
    QStringLiteral(" -vcodec huffyuv -pix_fmt yuv422p"),
    QStringLiteral(" -strict -2 -vcodec ffvhuff -pred 2"),
    QStringLiteral(" -vcodec mpeg1video -b:v %1k -aspect 16:9 -s cif").arg(LQVideoKbps),
};

// Builds the jobs for the checked input paths, in list order and, per file, plain, HQ, LQ.
// Called by a front end before its run (the window's Run, reelprep-cli). Creates the HQ/LQ
// sub-directory beside an input when the options ask for one; a folder that cannot be created,
// or a sub-folder name that SubDirectoryName refuses, is recorded in the affected jobs'
// setupError rather than thrown, so the other jobs still run and nothing is written outside the
// input's folder. A job whose output an earlier job writes for a different input gets a
// setupError naming both inputs (the same input listed twice is no conflict: its later jobs
// find the output there and skip it).
QList<Job> CreateArgsList(const QStringList& checkedPaths, const JobOptions& options);

// The job with " -r RATE" right after its video option, in both the line and the vector.
// Used by the runner for LQ inputs whose frame rate MPEG-1 cannot carry.
Job withOutputFrameRate(const Job& job, const QString& rate);

} // namespace Reelprep
