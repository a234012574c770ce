#pragma once

#include "InputFile.h"
#include "Job.h"
#include "JobOptions.h"
#include "OutputFormat.h"

#include <QList>
#include <QStringList>
#include <array>
#include <cstddef>

namespace Reelprep {

// Positions in audio_options.
inline constexpr std::size_t AudioNone = 0;
inline constexpr std::size_t AudioPcm = 1;
inline constexpr std::size_t AudioMp2 = 2;
inline constexpr std::size_t AudioPcm48kHz = 3;

// ffmpeg's audio option texts. Each begins with one space: argument lines are plain
// concatenations. Which one a job gets follows its format (OutputFormat::audio) and whether its
// PCM is resampled (JobOptions::pcmAt48kHz).
inline const std::array<QString, 4> audio_options = {
    QStringLiteral(" -an"),
    QStringLiteral(" -acodec pcm_s16le"),
    QStringLiteral(" -acodec mp2 -ar 44100 -b:a %1k").arg(LQAudioKbps),
    QStringLiteral(" -acodec pcm_s16le -ar 48000"),
};
// 24-bit PCM, for the formats that keep a 24-bit PCM source's depth, at the clip's rate or at
// 48 kHz.
inline const QString Pcm24Option = QStringLiteral(" -acodec pcm_s24le");
inline const QString Pcm24At48kHzOption = QStringLiteral(" -acodec pcm_s24le -ar 48000");

// Builds the jobs for the checked input paths, in list order and, per file, plain, HQ, LQ.
// Called by a front end before its run (the window's Run, reelprep-cli). Creates the HQ/LQ
// sub-directory beside an input when the options ask for one; a folder that cannot be created,
// or a sub-folder name that SubDirectoryName refuses, is recorded in the affected jobs'
// setupError rather than thrown, so the other jobs still run and nothing is written outside the
// input's folder. A job whose output an earlier job writes for a different input gets a
// setupError naming both inputs (the same input listed twice is no conflict: its later jobs
// find the output there and skip it); names are compared as the output's folder compares them,
// ignoring letter case on FAT and exFAT (OutputClaims).
// A recording the camera split (InputFile::laterParts) gives its first part's jobs, which read
// every part joined (JoinedInput), and then, part by part, jobs of each later part alone named
// after it, which stand by (Job::standsBy) until the engine has seen whether the parts agree.
// Under an output folder (JobOptions::outputDirectory) the outputs keep each input's path below
// the folder it was added with (OutputPlacement), and the folders they need are made here.
QList<Job> CreateArgsList(const QList<InputFile>& inputs, const JobOptions& options);
// Each path as a file added on its own.
QList<Job> CreateArgsList(const QStringList& checkedPaths, const JobOptions& options);

// How many jobs from `first` on are of the same input entry as jobs[first] and read the same
// files (Job::readParts): CreateArgsList puts one file's jobs next to each other, so that
// decoding it once can write all their outputs.
qsizetype sameInputJobs(const QList<Job>& jobs, qsizetype first);

// The command, as the user reads it, of one ffmpeg that reads the input of `jobs` (one file's,
// at least one) once and writes all their outputs: "-i "INPUT"", then each job's options and
// output as its own commandLine() has them.
QString sharedArgumentLine(const QList<Job>& jobs);

// The job with other option texts, in both the line and the vector. For the runner, which
// fits a job to its probed input (SourceFit).
Job withOptions(const Job& job, const QString& videoOption, const QString& audioOption);
// The job reading other parts after its input, with the lengths of all its parts as probed
// (Job::partSeconds), in both the line and the vector: for the runner, which joins only the
// parts that agree.
Job withParts(const Job& job, const QStringList& laterParts, const QList<double>& partSeconds);
// A job copying the camera's proxies (OutputFormat::readsCameraProxy) turned into its format's
// stand-in made from its parts, into the same output, its note saying `why`.
Job withoutCameraProxy(const Job& job, const QString& why);

} // namespace Reelprep
