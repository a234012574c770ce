#include "RollName.h"

#include "VolumeLabel.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace Reelprep {

namespace {

// /proc/self/mountinfo writes a space in a path as "\040"; udev writes one in a link's name as
// "\x20": both escape any byte as backslash and digits.
QString unescaped(const QString& text, bool hex) {
    QByteArray bytes;
    const QByteArray raw = text.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (hex && raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bytes.append(char(raw.mid(i + 2, 2).toInt(nullptr, 16)));
            i += 3;
        } else if (!hex && raw[i] == '\\' && i + 3 < raw.size()) {
            bytes.append(char(raw.mid(i + 1, 3).toInt(nullptr, 8)));
            i += 3;
        } else {
            bytes.append(raw[i]);
        }
    }
    return QString::fromUtf8(bytes);
}

// The device mounted at `mountPoint` ("/dev/sdb1"), or "".
QString deviceMountedAt(const QString& mountPoint) {
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString device;
    // A later line over the same point hides the earlier mount.
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char(' '));
        const qsizetype separator = fields.indexOf(QStringLiteral("-"));
        if (fields.size() < 5 || separator < 0 || separator + 2 >= fields.size()) {
            continue;
        }
        if (unescaped(fields[4], false) == mountPoint) {
            device = unescaped(fields[separator + 2], false);
        }
    }
    return device;
}

} // namespace

QString RollName::volumeLabelAt(const QString& mountPoint) {
    const QString device = deviceMountedAt(QDir::cleanPath(mountPoint));
    if (!device.startsWith(QLatin1Char('/'))) {
        return {};
    }
    const QString target = QFileInfo(device).canonicalFilePath();
    QDirIterator links(QStringLiteral("/dev/disk/by-label"), QDir::System | QDir::Files);
    while (links.hasNext()) {
        const QFileInfo link(links.next());
        if (!target.isEmpty() && link.canonicalFilePath() == target) {
            return unescaped(link.fileName(), true);
        }
    }
    // No udev here (a container, a minimal system): the file system's own label.
    return VolumeLabel::ofDevice(device);
}

QString RollName::ofCard(const QString& cardFolder) {
    const QString folder = QFileInfo(cardFolder).canonicalFilePath();
    const QString label = volumeLabelAt(folder);
    // A label may hold what a file name cannot.
    QString name = label.isEmpty() ? QFileInfo(folder).fileName() : label;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name.isEmpty() || name == QStringLiteral("..") ? QStringLiteral("ROLL") : name;
}

} // namespace Reelprep
