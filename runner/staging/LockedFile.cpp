#include "LockedFile.h"

#include "LockReach.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

bool tryWriteLock(int descriptor) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET; // start 0, length 0: the whole file, however long it grows
    return ::fcntl(descriptor, F_OFD_SETLK, &lock) == 0;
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
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return {-1, State::Failed, errno};
    }
    return lockOpened(descriptor, path);
}

LockedFile LockedFile::lockExisting(const QString& path) {
    // Non-blocking, so a FIFO of that name cannot hold the runner up.
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return {-1, State::Failed, errno};
    }
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        return {-1, State::Failed, EINVAL};
    }
    return lockOpened(descriptor, path);
}

LockedFile LockedFile::lockOpened(int descriptor, const QString& path) {
    if (!LockReach::reachesEveryWriter(descriptor)) {
        return {descriptor, State::Unlockable, 0};
    }
    if (!tryWriteLock(descriptor)) {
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

QString LockedFile::errorText() const {
    return QString::fromLocal8Bit(std::strerror(m_error));
}

} // namespace Reelprep
