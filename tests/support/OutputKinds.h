#pragma once

#include "Job.h"
#include "JobOptions.h"

// Job options asking for the given outputs and, for everything else, the window's defaults.
Reelprep::JobOptions outputKinds(bool plain, bool hq, bool lq);
Reelprep::JobOptions onlyKind(Reelprep::JobKind kind);
// Only the output of the format with this id, in that format.
Reelprep::JobOptions onlyFormat(const QString& id);
