#pragma once

#include "CliOptions.h"
#include "Job.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// reelprep-cli's options, as OptionTable names them: reads a command line into CliOptions and,
// the other way round, writes the options that make reelprep-cli run exactly one job of a
// table. Pure functions; no output of their own.
class CommandLine {
public:
    enum class Action { Run, ShowHelp, ShowVersion, ListFormats, UsageError };

    struct Parsed {
        Action action = Action::UsageError;
        CliOptions options;
        QString text; // the help, version or format list text, or the usage error's reason
    };

    // `arguments` with the program name first, as QCoreApplication::arguments() gives them.
    static Parsed parse(const QStringList& arguments);

    // The options (before "--" and the input) that build `job` alone from its input, with the
    // run settings of `options`: one argument each, as parse() reads them back, not quoted for
    // any shell.
    static QStringList singleJobOptions(const Job& job, const CliOptions& options);
    // The options that build all of one file's jobs from it and run them decoding it once.
    static QStringList fileJobsOptions(const QList<Job>& fileJobs, const CliOptions& options);
};

} // namespace Reelprep
