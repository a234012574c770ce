#pragma once

#include "CliOptions.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

// Reads reelprep-cli's command line into CliOptions, through the options of OptionTable and
// the checks of OptionChecks. Pure; no output of its own: a usage error comes back as its
// reason.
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
};

} // namespace Reelprep
