#pragma once

#include <QString>

namespace Reelprep {

// How a folder's file system compares file names. FAT and exFAT (every camera card), SMB shares
// of Windows and ext4 folders with casefolding take "b_hq.avi" and "B_HQ.AVI" for one file.
// The folder itself is asked, because the file system's name does not tell: exFAT mounted
// through FUSE shows as "fuseblk", as NTFS does, which keeps the two apart.
class FolderCase {
public:
    // Creates a hidden probe file with a lower-case name in `folder`, looks for it under its
    // upper-case name and removes it again. A folder where it cannot be created (missing,
    // read-only) counts as telling letter cases apart: no output is written there anyway.
    // Blocks on the file system; any thread.
    static FolderCase probe(const QString& folder);

    // The file name in the form two names take when this folder holds them as one file.
    QString comparable(const QString& fileName) const;

private:
    explicit FolderCase(bool ignoresCase) : m_ignoresCase(ignoresCase) {}

    bool m_ignoresCase;
};

} // namespace Reelprep
