#pragma once

#include "JobOptions.h"
#include "engine/RunSettings.h"

#include <QString>
#include <QStringList>
#include <chrono>

namespace Reelprep {

// The watch's quiet period unless --quiet-period says otherwise: --help states it, and the
// manual page and docs/command-line.md are checked against --help (ManPages).
inline constexpr std::chrono::milliseconds DefaultQuietPeriod{3000};

// Everything the command line asked for, read once by CommandLine: what to build (the same
// options struct the window fills), how to run it, and how to report.
struct CliOptions {
    JobOptions jobOptions;
    RunSettings runSettings;
    QStringList paths;
    bool recursive = false;
    bool joinParts = true; // a recording a camera split is one clip
    bool listJobs = false;
    // --segments N with --list-jobs: N lines per job in an intra-frame format; 0: one line.
    int listSegments = 0;
    bool quiet = false;
    bool verbose = false;
    QString logFile; // empty: ffmpeg's messages are dropped (or shown with verbose)
    // --watch: the folder watched for new files instead of PATHs run once; empty otherwise.
    QString watchFolder;
    bool newOnly = false; // leave the files already in the watched folder alone
    // How long a new file must be left alone before it is taken.
    std::chrono::milliseconds quietPeriod{DefaultQuietPeriod};
    // --offload: the card copied off to the --to folders first, into a roll named --roll (or
    // after the card); empty otherwise. With an output named (--copy, --hq, --lq), the
    // conversions then read the first destination's roll, never the card.
    QString offloadCard;
    QStringList offloadDestinations;
    QString rollName;
    bool convertAfterOffload = false;
    // --verify-offload: the offloaded roll read again instead of a run; empty otherwise.
    QString verifyOffloadRoll;
};

} // namespace Reelprep
