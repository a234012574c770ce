#include "EntryCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace Reelprep {

namespace {

// What stat found at the end of a path, when it is no file nor folder.
QString kindOfSpecial(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a FIFO (a named pipe), not a file");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("a socket, not a file");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("a device, not a file");
    }
    return {};
}

// Why a link cannot be followed; `error` is stat's errno.
QString brokenLink(const QString& path, int error) {
    if (error == ELOOP) {
        return QStringLiteral("a link that leads in a circle");
    }
    if (error == ENOENT || error == ENOTDIR) {
        return QStringLiteral("a link that leads nowhere (\"%1\" does not exist)")
            .arg(QFileInfo(path).symLinkTarget());
    }
    return QStringLiteral("a link that cannot be followed (%1)")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

QString EntryCheck::notAFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(name.constData(), &entry) != 0) {
        return {};
    }
    struct stat target {};
    if (::stat(name.constData(), &target) != 0) {
        return S_ISLNK(entry.st_mode) ? brokenLink(path, errno) : QString();
    }
    return kindOfSpecial(target.st_mode);
}

QList<EntryCheck::UnreadableName> EntryCheck::unreadableNames(const QString& folder) {
    QList<UnreadableName> names;
    DIR* entries = ::opendir(QFile::encodeName(folder).constData());
    if (entries == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray raw(entry->d_name);
        if (QFile::encodeName(QFile::decodeName(raw)) != raw) {
            names << UnreadableName{QFile::decodeName(raw), entry->d_type == DT_DIR};
        }
    }
    ::closedir(entries);
    return names;
}

QString EntryCheck::notUtf8Reason() {
    return QStringLiteral("is not UTF-8, so it cannot be handed on unchanged; rename it (convmv "
                          "-f latin1 -t utf8 --notest)");
}

// Down the path from the root to the first part that is not there by its name: that part is
// the one, when its folder holds an entry that Qt shows by the same name but that is not UTF-8.
QString EntryCheck::notUtf8Part(const QString& absolutePath) {
    const QStringList parts = QDir::cleanPath(absolutePath).split(QLatin1Char('/'));
    QString reached;
    for (const QString& part : parts) {
        if (part.isEmpty()) {
            continue;
        }
        const QString folder = reached.isEmpty() ? QStringLiteral("/") : reached;
        reached += QLatin1Char('/') + part;
        const QFileInfo info(reached);
        if (info.exists() || info.isSymLink()) {
            continue;
        }
        const QList<UnreadableName> names = unreadableNames(folder);
        const bool there = std::any_of(names.cbegin(), names.cend(),
                                       [&part](const auto& entry) { return entry.name == part; });
        return there ? reached : QString();
    }
    return {};
}

} // namespace Reelprep
