#pragma once

#include "LockedFile.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace Reelprep {

// A private folder in memory (a tmpfs: $XDG_RUNTIME_DIR where it is one, else /dev/shm) for the
// parts of one conversion in segments, so that its picture reaches the output's disk once, as
// the join writes it. Made fresh (mkdtemp, mode 0700) under a name that shows its maker's pid,
// and held by a lock on a file inside it (LockedFile) for as long as the object lives: a folder
// nobody holds was left by a run that died, and the next one removes it (removeDeadFolders()).
// The folder and all in it go with the object. Any thread; one object per thread at a time.
class MemoryPartFolder {
public:
    // A folder for parts of about `partBytes` in all, or none where memory would not hold them
    // with room to spare: the file system's free space, and `memoryAvailable` (bytes the kernel
    // could give without swapping, SegmentBudget::availableMemory(); negative: unknown, none)
    // less `otherwiseHeld` (what the segments' ffmpeg take themselves). Removes dead folders
    // first.
    static std::optional<MemoryPartFolder> create(qint64 partBytes, qint64 memoryAvailable,
                                                  qint64 otherwiseHeld);
    // Whether create() would find room for the parts, as it reckons it.
    static bool holds(qint64 partBytes, qint64 memoryAvailable, qint64 otherwiseHeld);
    // Removes the folders of this user under the memory root that no living run holds.
    static void removeDeadFolders();
    // Where the folders are made: $XDG_RUNTIME_DIR when it is a tmpfs, else /dev/shm when it
    // is one, else empty.
    static QString root();

    MemoryPartFolder(MemoryPartFolder&& other) noexcept;
    MemoryPartFolder& operator=(MemoryPartFolder&& other) noexcept;
    MemoryPartFolder(const MemoryPartFolder&) = delete;
    MemoryPartFolder& operator=(const MemoryPartFolder&) = delete;
    ~MemoryPartFolder();

    const QString& path() const { return m_path; }
    // `name` inside the folder.
    QString filePath(const QString& name) const;

    // The name every folder starts with, before its maker's pid.
    static constexpr const char* FolderPrefix = "reelprep-parts-";

private:
    MemoryPartFolder(QString path, LockedFile holder);
    void remove();

    QString m_path;
    LockedFile m_holder;
};

} // namespace Reelprep
