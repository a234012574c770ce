#include "DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Reelprep {

namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int descriptor, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t done =
            ::write(descriptor, data.constData() + written, size_t(data.size() - written));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            return false;
        }
        written += done;
    }
    return true;
}

// A rename that never replaces a file there, where the file system can say so; where it cannot
// (exFAT through FUSE), a look first.
bool renameKeepingExisting(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    if (QFileInfo::exists(QFile::decodeName(to))) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

void flushFolderOf(const QString& path) {
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace

QString DurableFile::partialPathOf(const QString& path) {
    const QFileInfo info(path);
    return info.path() + QLatin1String("/.") + info.fileName() + QLatin1String(".partial");
}

bool DurableFile::write(const QString& path, const QByteArray& data, Existing existing,
                        QString* error) {
    const QByteArray partial = QFile::encodeName(partialPathOf(path));
    const QByteArray final = QFile::encodeName(path);
    const int descriptor =
        ::open(partial.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        *error = systemError();
        return false;
    }
    bool done = writeAll(descriptor, data) && ::fsync(descriptor) == 0;
    if (!done) {
        *error = systemError();
    }
    ::close(descriptor);
    if (done) {
        done = existing == Existing::Kept ? renameKeepingExisting(partial, final)
                                          : ::rename(partial.constData(), final.constData()) == 0;
        if (!done) {
            *error = systemError();
        }
    }
    if (!done) {
        ::unlink(partial.constData());
    }
    flushFolderOf(path);
    return done;
}

} // namespace Reelprep
