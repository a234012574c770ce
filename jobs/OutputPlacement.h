#pragma once

#include "FolderListing.h"
#include "InputFile.h"
#include "JobOptions.h"

#include <QString>

namespace Reelprep {

// Where an input's outputs go when the user names an output folder, so that a camera card can
// stay read-only: under that folder, in a folder named as the folder that was added, at the
// input's path below it ("DIR/CARD1/DCIM/100MEDIA"), so that two cards with the same inner
// layout do not collide; a file added on its own goes straight into the output folder. The HQ
// and LQ sub-folders are made inside. Pure but prepareOutputDirectory.

// The folder the input's outputs go to (before any HQ/LQ sub-folder): the input's own folder
// when `outputDirectory` is empty.
QString outputFolderFor(const InputFile& input, const QString& outputDirectory);

// Creates the output folder if it is missing and tells why it cannot be used: "" when it can,
// else a sentence for the user ("The output folder "/x" cannot be created: Permission
// denied."). Called by a front end before a run, which does not start when it cannot be used.
QString prepareOutputDirectory(const QString& outputDirectory);

// What a folder listing passes by so that outputs of earlier runs are never taken as inputs:
// the HQ and LQ sub-folders under the names `options` give (the usual names while a typed one
// is not usable), and the output folder.
void skipOutputFolders(FolderListing::Options& listing, const JobOptions& options);

} // namespace Reelprep
