#pragma once

#include <QString>
#include <cerrno>
#include <optional>
#include <sys/types.h>

namespace Reelprep {

// A file held open with a write lock on its open file description (Linux F_OFD_SETLK) for as
// long as the object lives. Such a lock is the kernel's (or, on NFS, the server's) record that
// a process is still using the file: it goes away when the holder closes it or dies, however it
// dies. Locks are advisory: they only keep apart programs that ask, which here means runs of
// Reelprep. A new file's lock covers all of it (a conversion writes it); an existing file's only
// its first byte, which keeps others out as well and tells the two apart (writtenByAnother).
// Never blocks, but in flushToDisk(). Any thread; one object per thread at a time.
class LockedFile {
public:
    enum class State {
        Locked,     // held by this object
        InUse,      // another holder has it locked
        Unlockable, // the file system keeps no locks that other hosts would see, or none at all
        Failed,     // could not be created or opened; see errorText()
    };

    // Creates `path`, which must not exist yet (O_EXCL; "exists" is Failed with EEXIST), and
    // locks it. Unlockable still leaves the file created and open.
    static LockedFile createNew(const QString& path);
    // Opens an existing regular file (never through a symbolic link) and tries to lock it.
    static LockedFile lockExisting(const QString& path);
    // Whether a conversion (another createNew()'s holder, in this process or any other) holds
    // `path` now; false where that cannot be told (LockReach). Takes no lock.
    static bool writtenByAnother(const QString& path);

    // No file.
    LockedFile() = default;
    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    ~LockedFile();

    State state() const { return m_state; }
    // Failed because the name was taken (createNew) ...
    bool alreadyExists() const;
    // ... or because it vanished before it was locked, or someone else held it meanwhile.
    bool lostToAnotherRun() const;
    QString errorText() const;
    // Closes the file, which gives up the lock.
    void release();

    // Asks the kernel to start writing the file's changed pages to the disk, without waiting
    // for them (sync_file_range), so that a later flushToDisk() has little left to wait for.
    void startWriteback() const;
    // Waits until the file's data and metadata are on the disk (fsync). Returns 0 or the error
    // number.
    int flushToDisk() const;

private:
    LockedFile(int descriptor, State state, int error);
    static LockedFile lockOpened(int descriptor, const QString& path, off_t length);
    static std::optional<LockedFile> lockedBeforeNamed(const QString& path);

    int m_descriptor = -1;
    State m_state = State::Failed;
    int m_error = ENOENT;
};

} // namespace Reelprep
