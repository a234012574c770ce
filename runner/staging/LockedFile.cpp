#include "LockedFile.h"

#include "LockReach.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Reelprep {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The lock is taken after the open: meanwhile another run may have removed the name (taking
// the file for a stale one), so the name must still lead to the locked file.
bool pathStillNames(int descriptor, const QString& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 &&
           ::lstat(QFile::encodeName(path).constData(), &named) == 0 && sameFile(opened, named);
}

// Start 0, length 0: the whole file, however long it grows.
constexpr off_t WholeFile = 0;
constexpr off_t FirstByte = 1;

bool tryWriteLock(int descriptor, off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = length;
    return ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
}

// Non-blocking, so a FIFO of that name cannot hold the runner up; -1 for anything but a
// regular file.
int openRegular(const QString& path, int access) {
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (descriptor >= 0 && (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode))) {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    return descriptor;
}

} // namespace

LockedFile::LockedFile(int descriptor, State state, int error)
    : m_descriptor(descriptor), m_state(state), m_error(error) {}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_state(other.m_state),
      m_error(other.m_error) {}

LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        release();
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_state = other.m_state;
        m_error = other.m_error;
    }
    return *this;
}

LockedFile::~LockedFile() {
    release();
}

void LockedFile::release() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

LockedFile LockedFile::createNew(const QString& path) {
    if (std::optional<LockedFile> named = lockedBeforeNamed(path)) {
        return std::move(*named);
    }
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return {-1, State::Failed, errno};
    }
    return lockOpened(descriptor, path, WholeFile);
}

// Made without a name (O_TMPFILE), locked, then given the name: no other run ever finds the
// name unlocked, so none can take the file for one left behind, nor miss that a conversion
// holds it. Nothing where the file system cannot do that (or keeps no locks that reach every
// writer): the name then comes first and the lock a moment later.
std::optional<LockedFile> LockedFile::lockedBeforeNamed(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(QFileInfo(path).path()).constData(),
                                  O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return std::nullopt;
    }
    if (!LockReach::reachesEveryWriter(descriptor) || !tryWriteLock(descriptor, WholeFile)) {
        ::close(descriptor);
        return std::nullopt;
    }
    // linkat refuses a name that exists, as O_EXCL does, a symbolic link included.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(descriptor);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(path).constData(),
                 AT_SYMLINK_FOLLOW) != 0) {
        const int error = errno;
        ::close(descriptor);
        return error == EEXIST ? std::optional(LockedFile(-1, State::Failed, error)) : std::nullopt;
    }
    return LockedFile(descriptor, State::Locked, 0);
}

LockedFile LockedFile::lockExisting(const QString& path) {
    const int descriptor = openRegular(path, O_RDWR);
    if (descriptor < 0) {
        return {-1, State::Failed, errno};
    }
    return lockOpened(descriptor, path, FirstByte);
}

bool LockedFile::writtenByAnother(const QString& path) {
    const int descriptor = openRegular(path, O_RDONLY);
    if (descriptor < 0) {
        return false;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = WholeFile;
    const bool written = LockReach::reachesEveryWriter(descriptor) &&
                         ::fcntl(descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK &&
                         lock.l_start == 0 && lock.l_len == WholeFile;
    ::close(descriptor);
    return written;
}

LockedFile LockedFile::lockOpened(int descriptor, const QString& path, off_t length) {
    if (!LockReach::reachesEveryWriter(descriptor)) {
        return {descriptor, State::Unlockable, 0};
    }
    if (!tryWriteLock(descriptor, length)) {
        const int error = errno;
        const bool held = error == EAGAIN || error == EACCES;
        return {descriptor, held ? State::InUse : State::Unlockable, error};
    }
    if (!pathStillNames(descriptor, path)) {
        ::close(descriptor);
        return {-1, State::Failed, ENOENT};
    }
    return {descriptor, State::Locked, 0};
}

bool LockedFile::alreadyExists() const {
    return m_state == State::Failed && m_error == EEXIST;
}

bool LockedFile::lostToAnotherRun() const {
    return m_state == State::InUse || (m_state == State::Failed && m_error == ENOENT);
}

void LockedFile::startWriteback() const {
    if (m_descriptor >= 0) {
        // Offset 0, length 0: up to the end, however far it is by now.
        ::sync_file_range(m_descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
}

int LockedFile::flushToDisk() const {
    if (m_descriptor < 0) {
        return EBADF;
    }
    return ::fsync(m_descriptor) == 0 ? 0 : errno;
}

QString LockedFile::errorText() const {
    return QString::fromLocal8Bit(std::strerror(m_error));
}

} // namespace Reelprep
