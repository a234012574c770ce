#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A folder whose reads fail as a card in a failing reader does: the tests' FUSE program
// (tests/failing_reads) shows the files of a backing folder, read-only, and answers EIO to
// every read of one of them that touches a given byte range. Needs /dev/fuse and Debian's
// fuse3. Unmounted (fusermount3 -u) when the object goes, however the test ended. Blocking;
// for tests only.
class FailingReads {
public:
    FailingReads();
    ~FailingReads();
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;

    // Where the files to show are put before mount().
    QString backingPath(const QString& name) const;
    // Mounts the backing folder, reads of `name` touching [offset, offset + length) failing;
    // returns why it could not (for QSKIP), or empty.
    QString mount(const QString& name, qint64 offset, qint64 length);
    // A file as the mounted folder shows it.
    QString filePath(const QString& name) const;

private:
    bool waitForMount() const;

    QTemporaryDir m_folder; // the backing folder and the mount point
    QProcess m_fileSystem;
    bool m_mounted = false;
};
