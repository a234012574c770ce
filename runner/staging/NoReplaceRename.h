#pragma once

#include <QString>

namespace Reelprep {

// Gives a file a new name only where no file has it: rename(2) with RENAME_NOREPLACE, or,
// where the file system cannot refuse in a rename (NFS, some FUSE file systems), link(2) and
// the old name removed; where it has no links either (exFAT, FAT), a look at the name, then
// rename(2). Never QFile::rename: where its own rename finds the name taken
// meanwhile, it falls back to copying, truncating the file that is there first. Blocks on the
// disk; any thread.
class NoReplaceRename {
public:
    // 0, or the error number: EEXIST when the name is taken.
    static int rename(const QString& from, const QString& to);
};

} // namespace Reelprep
