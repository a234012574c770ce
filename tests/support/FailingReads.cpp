#include "FailingReads.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <sys/stat.h>

namespace {

constexpr int MountWaitMs = 10000;
constexpr int MountPollMs = 20;

const QString Backing = QStringLiteral("backing");
const QString MountPoint = QStringLiteral("card");

// The mount point shows another file system than its parent once FUSE answers there.
bool isMountPoint(const QString& path) {
    struct stat folder {};
    struct stat parent {};
    return ::stat(QFile::encodeName(path).constData(), &folder) == 0 &&
           ::stat(QFile::encodeName(path + QStringLiteral("/..")).constData(), &parent) == 0 &&
           folder.st_dev != parent.st_dev;
}

} // namespace

FailingReads::FailingReads() {
    QDir(m_folder.path()).mkdir(Backing);
    QDir(m_folder.path()).mkdir(MountPoint);
}

FailingReads::~FailingReads() {
    if (m_mounted) {
        QProcess::execute(QStringLiteral("fusermount3"),
                          {QStringLiteral("-u"), m_folder.filePath(MountPoint)});
    }
    if (m_fileSystem.state() != QProcess::NotRunning && !m_fileSystem.waitForFinished(5000)) {
        // Lazily, should a process the test left behind still hold a file there.
        QProcess::execute(
            QStringLiteral("fusermount3"),
            {QStringLiteral("-u"), QStringLiteral("-z"), m_folder.filePath(MountPoint)});
        m_fileSystem.kill();
        m_fileSystem.waitForFinished(5000);
    }
}

QString FailingReads::backingPath(const QString& name) const {
    return m_folder.filePath(Backing + QLatin1Char('/') + name);
}

QString FailingReads::filePath(const QString& name) const {
    return m_folder.filePath(MountPoint + QLatin1Char('/') + name);
}

QString FailingReads::mount(const QString& name, qint64 offset, qint64 length) {
    if (QStringLiteral(FAILING_READS_PATH).isEmpty()) {
        return QStringLiteral("the FUSE program was not built: libfuse3 is missing (Debian "
                              "package libfuse3-dev)");
    }
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
        return QStringLiteral("there is no /dev/fuse, so FUSE cannot mount the failing folder");
    }
    if (QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty()) {
        return QStringLiteral("fusermount3 is missing (Debian package fuse3)");
    }
    m_fileSystem.setProcessChannelMode(QProcess::ForwardedChannels);
    m_fileSystem.start(QStringLiteral(FAILING_READS_PATH),
                       {m_folder.filePath(Backing), m_folder.filePath(MountPoint), name,
                        QString::number(offset), QString::number(length)});
    if (!m_fileSystem.waitForStarted()) {
        return QStringLiteral("the FUSE program could not be started: ") +
               m_fileSystem.errorString();
    }
    if (!waitForMount()) {
        return QStringLiteral("FUSE did not mount the failing folder (see the program's "
                              "messages above)");
    }
    m_mounted = true;
    return {};
}

bool FailingReads::waitForMount() const {
    for (int waited = 0; waited < MountWaitMs; waited += MountPollMs) {
        if (m_fileSystem.state() == QProcess::NotRunning) {
            return false;
        }
        if (isMountPoint(m_folder.filePath(MountPoint))) {
            return true;
        }
        QThread::msleep(MountPollMs);
    }
    return false;
}
