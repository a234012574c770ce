#include "ExfatImage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <unistd.h>

namespace {

const QStringList SystemFolders = {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};

// The tool's path, from PATH or the system folders an ordinary user's PATH may lack.
QString tool(const QString& name) {
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(name, SystemFolders) : onPath;
}

struct Outcome {
    bool ok = false;
    QString text; // standard output and error, trimmed
};

Outcome run(const QString& name, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(tool(name), arguments);
    const bool ended = process.waitForStarted() && process.waitForFinished(60000);
    const QString text = QString::fromLocal8Bit(process.readAll()).trimmed();
    return {ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            text.isEmpty() ? process.errorString() : text};
}

QString missingRequirement() {
    if (::geteuid() != 0) {
        return QStringLiteral("attaching and mounting an exFAT image needs root");
    }
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        return QStringLiteral("there is no /dev/fuse, so FUSE cannot mount the exFAT image");
    }
    for (const QString& name : {QStringLiteral("mkfs.exfat"), QStringLiteral("mount.exfat-fuse"),
                                QStringLiteral("losetup")}) {
        if (tool(name).isEmpty()) {
            return QStringLiteral("%1 is missing (Debian packages exfatprogs, exfat-fuse, mount)")
                .arg(name);
        }
    }
    return {};
}

} // namespace

// Sparse, so it costs little.
ExfatImage::ExfatImage(qint64 bytes, const QString& label) {
    m_unavailable = missingRequirement();
    if (m_unavailable.isEmpty()) {
        m_unavailable = mount(bytes, label);
    }
}

// Lazily, should a process the test left behind still hold a file there.
ExfatImage::~ExfatImage() {
    if (m_mounted && !run(QStringLiteral("umount"), {path()}).ok) {
        run(QStringLiteral("umount"), {QStringLiteral("-l"), path()});
    }
}

QString ExfatImage::path() const {
    return m_mounted ? m_folder.filePath(QStringLiteral("card")) : QString();
}

QString ExfatImage::filePath(const QString& name) const {
    return path() + QLatin1Char('/') + name;
}

QString ExfatImage::mount(qint64 bytes, const QString& label) {
    const QString image = m_folder.filePath(QStringLiteral("card.img"));
    const QString mountPoint = m_folder.filePath(QStringLiteral("card"));
    QFile imageFile(image);
    if (!imageFile.open(QIODevice::WriteOnly) || !imageFile.resize(bytes) ||
        !QDir(m_folder.path()).mkdir(QStringLiteral("card"))) {
        return QStringLiteral("cannot make the image file: ") + imageFile.errorString();
    }
    imageFile.close();
    const QStringList labelled =
        label.isEmpty() ? QStringList() : QStringList{QStringLiteral("-L"), label};
    if (const Outcome made = run(QStringLiteral("mkfs.exfat"), labelled + QStringList{image});
        !made.ok) {
        return QStringLiteral("mkfs.exfat failed: ") + made.text;
    }
    const Outcome attached =
        run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image});
    if (!attached.ok) {
        return QStringLiteral("no loop device to attach the image to: ") + attached.text;
    }
    const Outcome mounted = run(QStringLiteral("mount.exfat-fuse"), {attached.text, mountPoint});
    // Detached at once, while the mount holds it: the kernel lets the loop device go with the
    // mount, so no later step can leave it behind.
    run(QStringLiteral("losetup"), {QStringLiteral("--detach"), attached.text});
    if (!mounted.ok) {
        return QStringLiteral("mount.exfat-fuse cannot mount the image: ") + mounted.text;
    }
    m_mounted = true;
    return {};
}
