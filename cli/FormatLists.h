#pragma once

#include "JobKind.h"
#include "OptionTable.h"

#include <QString>
#include <QStringList>

namespace Reelprep {

// The output formats as reelprep-cli names them in --help, in its usage errors and for
// --list-formats, all read from the format table (outputFormats()), so a format added there
// shows up in each. Pure functions.
class FormatLists {
public:
    // The kind's format names, the default first.
    static QStringList ids(JobKind kind);
    // "huffyuv, ffvhuff, dnxhr, prores or ffv1"
    static QString names(JobKind kind);
    // "huffyuv, ..., prores-proxy": the formats of every kind whose frames are each coded
    // alone, which --segment can cut.
    static QString intraFrameNames();
    // "copy, hq or lq": the kinds --list-formats takes.
    static QString kinds(const OptionTable& table);
    // The text --help shows above the options: what the program does, each kind's formats and
    // the exit statuses.
    static QString helpDescription(const OptionTable& table);
};

} // namespace Reelprep
