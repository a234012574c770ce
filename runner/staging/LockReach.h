#pragma once

#include <QString>

namespace Reelprep {

// Whether a POSIX lock on an open file is seen by every program that could write the file.
// On local file systems it is. NFS forwards locks to the server (NLM for v3, the protocol
// itself for v4) unless mounted with "nolock" or "local_lock=posix|all"; CIFS forwards them
// unless mounted with "nobrl". FUSE (sshfs and the like) and 9p keep them on this host only.
// Reads /proc; never blocks on the network. Any thread.
class LockReach {
public:
    static bool reachesEveryWriter(int descriptor);
    // The rule itself, for a file system type and its mount options as /proc lists them.
    static bool reachesEveryWriter(const QString& fileSystemType, const QString& options);
};

} // namespace Reelprep
