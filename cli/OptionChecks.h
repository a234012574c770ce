#pragma once

#include "OptionTable.h"

#include <QCommandLineParser>
#include <QString>

namespace Reelprep {

// Why the values given to reelprep-cli cannot be taken: the reasons of its usage errors.
// CommandLine asks them of a parser that has read `table`'s options. Pure functions; an empty
// reason means the values can be taken.
class OptionChecks {
public:
    // The first reason the options and PATHs of a run cannot be taken, or empty.
    static QString runProblem(const QCommandLineParser& parser, const OptionTable& table);
    // Why --list-formats cannot list the kind it names, or empty.
    static QString listFormatsProblem(const QCommandLineParser& parser, const OptionTable& table);
};

} // namespace Reelprep
