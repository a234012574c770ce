#pragma once

#include <QByteArray>
#include <QString>

namespace Reelprep {

// The volume label a card's file system carries, read from the file system itself: exFAT's
// label entry in its root folder, or the label of a FAT12/16/32 boot sector. For machines
// without udev's /dev/disk/by-label links, where the device can be read. Blocks on the device;
// any thread.
class VolumeLabel {
public:
    // The label on the device (or image) at `devicePath`, "" when it has none, cannot be read
    // or holds neither file system.
    static QString ofDevice(const QString& devicePath);

    // The label in a FAT boot sector (its first 512 bytes), "" when none.
    static QString ofFatBootSector(const QByteArray& bootSector);
    // The label among an exFAT folder's entries (32 bytes each), "" when none.
    static QString ofExfatEntries(const QByteArray& entries);
};

} // namespace Reelprep
