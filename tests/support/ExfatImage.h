#pragma once

#include <QString>
#include <QTemporaryDir>

// An exFAT file system of the test's own, as on a camera card: an image file made with
// mkfs.exfat, attached to a loop device and mounted through FUSE (these kernels have no exFAT
// module), so that it shows as "fuseblk" as a card in a reader does. Needs root, /dev/fuse, a
// free loop device and Debian's exfatprogs and exfat-fuse. Unmounted, detached and removed when
// the object goes, however the test ended. Blocking; for tests only.
class ExfatImage {
public:
    // The disk guard keeps 64 MiB free, so a card it reads from needs the default's room; a
    // smaller one serves as a disk that fills.
    static constexpr qint64 DefaultBytes = qint64(256) << 20;

    // `label`: the volume label mkfs.exfat gives it, none when empty.
    explicit ExfatImage(qint64 bytes = DefaultBytes, const QString& label = {});
    ~ExfatImage();
    ExfatImage(const ExfatImage&) = delete;
    ExfatImage& operator=(const ExfatImage&) = delete;

    // Why the image could not be mounted, for QSKIP; empty when it is.
    const QString& unavailable() const { return m_unavailable; }
    // The mounted file system's root, empty unless mounted.
    QString path() const;
    QString filePath(const QString& name) const;

private:
    QString mount(qint64 bytes, const QString& label);

    QTemporaryDir m_folder; // the image and the mount point
    QString m_unavailable;
    bool m_mounted = false;
};
