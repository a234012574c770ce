#pragma once

#include "CliOptions.h"
#include "Job.h"

#include <QList>
#include <QStringList>

namespace Reelprep {

// The options (before "--" and the input) of a --list-jobs line: those that make reelprep-cli
// build and run exactly one job, or one file's jobs, from its input, with the run settings of
// `options`. One argument each, as CommandLine reads them back, not quoted for any shell
// (JobListWriter quotes them). Pure functions.
class JobLineOptions {
public:
    static QStringList ofJob(const Job& job, const CliOptions& options);
    // All of one file's jobs, run decoding it once.
    static QStringList ofFileJobs(const QList<Job>& fileJobs, const CliOptions& options);
    // The lines' option for each segment of `job` with --segments N: "--segment=1/N" up to
    // "--segment=N/N" for a job in an intra-frame format; else one line with no option.
    static QList<QStringList> segmentsOf(const Job& job, const CliOptions& options);
};

} // namespace Reelprep
