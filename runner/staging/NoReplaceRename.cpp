#include "NoReplaceRename.h"

#include <QFile>
#include <cerrno>
#include <cstdio> // renameat2
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Reelprep {

namespace {

// What link(2) answers where the file system has no hard links.
bool takesNoLinks(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

} // namespace

int NoReplaceRename::rename(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno == EEXIST || !takesNoLinks(errno)) {
        return errno;
    }
    // A file system with neither (exFAT, FAT): the name is looked at, then taken. The partial
    // file's lock already keeps other Reelprep runs from the same name.
    struct stat there {};
    if (::lstat(target.constData(), &there) == 0) {
        return EEXIST;
    }
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

} // namespace Reelprep
