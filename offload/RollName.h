#pragma once

#include <QString>

namespace Reelprep {

// The name a card's roll gets when none is asked for: the volume label of the file system the
// card folder is the root of (as udev lists it in /dev/disk/by-label, or as the file system
// itself holds it, VolumeLabel), else the folder's own
// name. Blocks briefly on /proc and /dev; any thread.
class RollName {
public:
    static QString ofCard(const QString& cardFolder);

    // The label of the file system mounted at `mountPoint`, or "" when it has none or
    // `mountPoint` is no mount point.
    static QString volumeLabelAt(const QString& mountPoint);
};

} // namespace Reelprep
