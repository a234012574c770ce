#pragma once

#include "Job.h"
#include "OutputFormat.h"

#include <QString>

// The one job the engine builds to write `format` from `input`, audio kept or not; ends the
// program when it builds none.
Reelprep::Job formatJob(const Reelprep::OutputFormat& format, const QString& input,
                        bool keepAudio = true);
