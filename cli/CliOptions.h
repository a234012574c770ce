#pragma once

#include "JobOptions.h"
#include "RunSettings.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

// Everything the command line asked for, read once by CommandLine: what to build (the same
// options struct the window fills), how to run it, and how to report.
struct CliOptions {
    JobOptions jobOptions;
    RunSettings runSettings;
    QStringList paths;
    bool recursive = false;
    bool listJobs = false;
    bool quiet = false;
    bool verbose = false;
    QString logFile; // empty: ffmpeg's messages are dropped (or shown with verbose)
};

} // namespace Reelprep
