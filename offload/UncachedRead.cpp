#include "UncachedRead.h"

#include "Xxh64.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Reelprep {

namespace {

constexpr qsizetype ChunkBytes = 4 * 1024 * 1024;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Clean pages only are dropped: a file written by this process must be flushed first.
void dropCachedPages(int descriptor) {
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
}

} // namespace

UncachedRead::Result UncachedRead::xxh64Of(const QString& path) {
    Result result;
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        result.error = systemError();
        return result;
    }
    dropCachedPages(descriptor);
    posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    Xxh64 hash;
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(descriptor, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.error = systemError();
            break;
        }
        if (got == 0) {
            result.read = true;
            break;
        }
        hash.add(QByteArrayView(chunk.constData(), got));
        result.size += got;
        // What was read goes too, so that a roll's verification leaves the cache as it was.
        dropCachedPages(descriptor);
    }
    ::close(descriptor);
    result.xxh64 = hash.value();
    return result;
}

} // namespace Reelprep
