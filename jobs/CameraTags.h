#pragma once

#include "CameraSidecar.h"
#include "Job.h"
#include "MediaInfo.h"
#include "OutputFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// What a job writes of the camera's own facts of its clip (the stream's timecode, and what the
// camera wrote beside it: SonySidecar), and what the log says of them. Pure; SourceFit asks it
// once the input has been probed.
struct CameraTags {
    // A fact the output cannot carry, and what keeps it (for SourceFit's lost note).
    struct Lost {
        QString what;  // "lens"
        QString value; // "FE 24-70mm F2.8 GM"
        Keeps keptBy = Keeps::Nothing;
    };
    // Option and value pairs for the output, each one element: "-timecode", "13:37:55:21",
    // "-metadata", "make=Sony". Only plain forms of outside text are taken.
    QStringList arguments;
    QStringList notes; // lines for the log: slow motion, log footage, a sidecar set aside
    QList<Lost> lost;

    static CameraTags of(const Job& job, const MediaInfo& input, const CameraSidecar& sidecar);
    // The clip's start timecode: its stream's, else its sidecar's where the clip's rate can start
    // at it (frames below the rate, drop-frame only at 29.97 or 59.94 fps); empty for none.
    static QString startTimecode(const MediaInfo& input, const CameraSidecar& sidecar);
};

} // namespace Reelprep
