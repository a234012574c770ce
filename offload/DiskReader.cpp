#include "DiskReader.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Reelprep {

DiskReader::DiskReader(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    m_descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    m_direct = m_descriptor >= 0;
    if (!m_direct) {
        m_descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (m_descriptor < 0) {
        m_error = errno;
        return;
    }
    // Pages already cached would be read instead of the disk through the cache.
    ::posix_fadvise(m_descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(m_descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

DiskReader::~DiskReader() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

bool DiskReader::dropDirect() {
    const int flags = ::fcntl(m_descriptor, F_GETFL);
    m_direct = false;
    return flags >= 0 && ::fcntl(m_descriptor, F_SETFL, flags & ~O_DIRECT) == 0;
}

ssize_t DiskReader::readOnce(char* buffer, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(m_descriptor, buffer, capacity);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A file system that takes O_DIRECT at open but not for this read (FUSE, an offset a
        // short read left unaligned): on through the cache.
        if (got < 0 && errno == EINVAL && m_direct && dropDirect()) {
            continue;
        }
        if (got < 0) {
            m_error = errno;
        }
        return got;
    }
}

ssize_t DiskReader::read(char* buffer, std::size_t capacity) {
    std::size_t length = 0;
    while (length < capacity) {
        const ssize_t got = readOnce(buffer + length, capacity - length);
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        length += std::size_t(got);
    }
    if (!m_direct && length > 0) {
        ::posix_fadvise(m_descriptor, m_offset, off_t(length), POSIX_FADV_DONTNEED);
    }
    m_offset += off_t(length);
    return ssize_t(length);
}

} // namespace Reelprep
