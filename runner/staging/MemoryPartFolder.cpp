#include "MemoryPartFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace Reelprep {

namespace {

const QString HolderName = QStringLiteral("holder");
// A folder so young may not have its holder's lock yet: it is left to its maker.
constexpr qint64 YoungestDeadSeconds = 60;

bool isTmpfs(const QString& folder) {
    struct statfs described {};
    return !folder.isEmpty() && ::statfs(QFile::encodeName(folder).constData(), &described) == 0 &&
           described.f_type == TMPFS_MAGIC;
}

qint64 freeBytes(const QString& folder) {
    struct statfs described {};
    if (::statfs(QFile::encodeName(folder).constData(), &described) != 0) {
        return -1;
    }
    return qint64(described.f_bavail) * qint64(described.f_bsize);
}

// The parts with room to spare: half as much again and 256 MiB. More than the disk guard keeps:
// the size is an estimate (grain takes the lossless formats well above it), a full tmpfs fails
// the segment writing into it, and its pages take memory that cannot be swapped out.
qint64 withRoomToSpare(qint64 bytes) {
    return bytes + bytes / 2 + 256LL * 1024 * 1024;
}

bool isDead(const QFileInfo& folder) {
    const QString holder = QDir(folder.filePath()).filePath(HolderName);
    if (QFileInfo::exists(holder)) {
        return !LockedFile::writtenByAnother(holder);
    }
    return folder.lastModified().secsTo(QDateTime::currentDateTime()) > YoungestDeadSeconds;
}

} // namespace

QString MemoryPartFolder::root() {
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isTmpfs(runtime)) {
        return runtime;
    }
    const QString shared = QStringLiteral("/dev/shm");
    return isTmpfs(shared) ? shared : QString();
}

bool MemoryPartFolder::holds(qint64 partBytes, qint64 memoryAvailable, qint64 otherwiseHeld) {
    const QString under = root();
    if (under.isEmpty() || partBytes <= 0 || memoryAvailable < 0) {
        return false;
    }
    const qint64 needed = withRoomToSpare(partBytes);
    return needed <= freeBytes(under) && needed <= memoryAvailable - otherwiseHeld;
}

std::optional<MemoryPartFolder> MemoryPartFolder::create(qint64 partBytes, qint64 memoryAvailable,
                                                         qint64 otherwiseHeld) {
    removeDeadFolders();
    if (!holds(partBytes, memoryAvailable, otherwiseHeld)) {
        return std::nullopt;
    }
    const QString under = root();
    QByteArray pattern =
        QFile::encodeName(under + QLatin1Char('/') + QString::fromLatin1(FolderPrefix) +
                          QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    const QString made = QFile::decodeName(pattern);
    LockedFile holder = LockedFile::createNew(QDir(made).filePath(HolderName));
    if (holder.state() != LockedFile::State::Locked) {
        QDir(made).removeRecursively();
        return std::nullopt;
    }
    return MemoryPartFolder(made, std::move(holder));
}

void MemoryPartFolder::removeDeadFolders() {
    const QString under = root();
    if (under.isEmpty()) {
        return;
    }
    const QFileInfoList folders =
        QDir(under).entryInfoList({QString::fromLatin1(FolderPrefix) + QLatin1Char('*')},
                                  QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        if (folder.ownerId() == ::getuid() && isDead(folder)) {
            QDir(folder.filePath()).removeRecursively();
        }
    }
}

MemoryPartFolder::MemoryPartFolder(QString path, LockedFile holder)
    : m_path(std::move(path)), m_holder(std::move(holder)) {}

MemoryPartFolder::MemoryPartFolder(MemoryPartFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, QString())), m_holder(std::move(other.m_holder)) {}

MemoryPartFolder& MemoryPartFolder::operator=(MemoryPartFolder&& other) noexcept {
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, QString());
        m_holder = std::move(other.m_holder);
    }
    return *this;
}

MemoryPartFolder::~MemoryPartFolder() {
    remove();
}

QString MemoryPartFolder::filePath(const QString& name) const {
    return QDir(m_path).filePath(name);
}

// The lock is given up last: until the folder is gone, no other run takes it for dead.
void MemoryPartFolder::remove() {
    if (!m_path.isEmpty()) {
        QDir(m_path).removeRecursively();
        m_path.clear();
    }
    m_holder.release();
}

} // namespace Reelprep
