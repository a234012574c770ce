#include "LockReach.h"

#include <QFile>
#include <QStringList>

namespace Reelprep {

namespace {

// The "mnt_id:" of an open descriptor, from /proc/self/fdinfo; empty when unknown.
QString mountId(int descriptor) {
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(descriptor));
    if (!info.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (line.startsWith("mnt_id:")) {
            return QString::fromLatin1(line.mid(7).trimmed());
        }
    }
    return {};
}

// "36 35 98:0 /a /b rw master:1 - nfs4 server:/x rw,vers=4.2,local_lock=none": after " - "
// come the type, the source and the file system's own options.
struct MountEntry {
    QString type;
    QString options;
};

MountEntry mountEntry(const QString& id) {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (id.isEmpty() || !table.open(QIODevice::ReadOnly)) {
        return {};
    }
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.section(QLatin1Char(' '), 0, 0) != id) {
            continue;
        }
        const QStringList tail =
            text.section(QStringLiteral(" - "), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (tail.size() >= 3) {
            return {tail.at(0), tail.at(2)};
        }
    }
    return {};
}

} // namespace

bool LockReach::reachesEveryWriter(int descriptor) {
    const MountEntry entry = mountEntry(mountId(descriptor));
    // Without /proc nothing can be told: a lock is still the best evidence there is.
    return entry.type.isEmpty() || reachesEveryWriter(entry.type, entry.options);
}

bool LockReach::reachesEveryWriter(const QString& fileSystemType, const QString& options) {
    const QStringList words = options.split(QLatin1Char(','));
    if (fileSystemType.startsWith(QLatin1String("nfs"))) {
        return !words.contains(QLatin1String("nolock")) &&
               !words.contains(QLatin1String("local_lock=posix")) &&
               !words.contains(QLatin1String("local_lock=all"));
    }
    if (fileSystemType == QLatin1String("cifs") || fileSystemType == QLatin1String("smb3")) {
        return !words.contains(QLatin1String("nobrl"));
    }
    return !fileSystemType.startsWith(QLatin1String("fuse")) &&
           fileSystemType != QLatin1String("9p");
}

} // namespace Reelprep
