#include "OutputStaging.h"

#include "NoReplaceRename.h"
#include "OutputNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Reelprep {

namespace {

// "dir/clip.avi" -> "dir/clip" and ".avi".
struct NameParts {
    QString stem;
    QString extension;
};

NameParts nameParts(const QString& finalPath) {
    const QFileInfo info(finalPath);
    return {info.path() + QLatin1Char('/') + info.completeBaseName(),
            info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix()};
}

// "dir/clip.reelprep-partial.avi", then "dir/clip.reelprep-partial-2.avi" and so on.
QString temporaryName(const NameParts& parts, int number) {
    const QString numbered = number < 2 ? QString() : QStringLiteral("-%1").arg(number);
    return parts.stem + PartialFileMark + numbered + parts.extension;
}

// Another run may take a freshly created name for a stale one and remove it before it is
// locked; creating it again settles that. More attempts mean something else is wrong.
constexpr int CreateAttempts = 5;
constexpr int MaxNumber = 1000;

struct PartialFile {
    QString path;
    int number = 1;
    // A segment's part beside the partial file (SegmentCommand::partPath): that file's path.
    QString segmentOf{};
};

// Every partial file of `finalPath` there is, whoever made it, and with `segments` the parts
// of segments written beside them.
QList<PartialFile> partialFilesOf(const QString& finalPath, bool segments = false) {
    const NameParts parts = nameParts(finalPath);
    const QFileInfo stem(parts.stem);
    const QRegularExpression ours(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(stem.fileName() + PartialFileMark) +
        QStringLiteral("(?:-([0-9]+))?(\\.segment-[0-9]+-of-[0-9]+)?") +
        QRegularExpression::escape(parts.extension)));
    QList<PartialFile> found;
    const QDir folder(stem.path());
    const QStringList candidates = folder.entryList({QLatin1Char('*') + PartialFileMark + u'*'},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates) {
        const QRegularExpressionMatch match = ours.match(name);
        const QString segment = match.captured(2);
        if (!match.hasMatch() || (!segments && !segment.isEmpty())) {
            continue;
        }
        const QString number = match.captured(1);
        QString base = name;
        base.remove(match.capturedStart(2), segment.size());
        found.append({folder.filePath(name), number.isEmpty() ? 1 : number.toInt(),
                      segment.isEmpty() ? QString() : folder.filePath(base)});
    }
    return found;
}

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file system that has no flush to offer (EINVAL, EOPNOTSUPP) writes by its own rules: nothing
// is lost by going on.
bool flushed(int error) {
    return error == 0 || error == EINVAL || error == EOPNOTSUPP; // ENOTSUP is EOPNOTSUPP here
}

} // namespace

OutputStaging::OutputStaging(QString finalPath)
    : m_finalPath(std::move(finalPath)), m_temporaryPath(temporaryName(nameParts(m_finalPath), 1)) {
}

OutputStaging::~OutputStaging() {
    if (m_commit.valid()) {
        m_commit.wait();
    }
}

// Created with O_EXCL, which also refuses a link of that name: the name is ours alone from the
// moment of the call, not only from the moment ffmpeg opens it.
QString OutputStaging::reserve() {
    const NameParts parts = nameParts(m_finalPath);
    int attempts = 0;
    for (int number = 1; number <= MaxNumber && attempts < CreateAttempts;) {
        m_temporaryPath = temporaryName(parts, number);
        m_lock = LockedFile::createNew(m_temporaryPath);
        if (m_lock.state() == LockedFile::State::Locked ||
            m_lock.state() == LockedFile::State::Unlockable) {
            m_number = number;
            m_reserved = true;
            return {};
        }
        if (m_lock.alreadyExists()) {
            ++number;
        } else if (m_lock.lostToAnotherRun()) {
            ++attempts;
        } else {
            break;
        }
    }
    return QStringLiteral("cannot create \"%1\": %2").arg(m_temporaryPath, m_lock.errorText());
}

QString OutputStaging::earlierWriter() const {
    for (const PartialFile& partial : partialFilesOf(m_finalPath)) {
        if (partial.number < m_number && LockedFile::writtenByAnother(partial.path)) {
            return partial.path;
        }
    }
    return {};
}

void OutputStaging::startWriteback() const {
    m_lock.startWriteback();
}

QString OutputStaging::commit(bool replaceExisting) {
    if (!m_reserved || QFile(m_temporaryPath).size() == 0) {
        return QStringLiteral("ffmpeg wrote no output file");
    }
    // The data before the name: were the rename on the disk first, a power cut could leave a
    // short or empty file under the final name.
    if (const int error = m_lock.flushToDisk(); !flushed(error)) {
        return QStringLiteral("could not write \"%1\" to the disk: %2")
            .arg(m_temporaryPath, systemError(error));
    }
    if (QString error = replaceExisting ? replaceFinal() : renameToFinal(); !error.isEmpty()) {
        return error;
    }
    // The name is no longer ours to remove: another run may reserve it next.
    m_reserved = false;
    m_lock.release();
    return flushFolder();
}

void OutputStaging::commitInBackground(bool replaceExisting, std::function<void()> done) {
    m_commit = std::async(std::launch::async, [this, replaceExisting, done = std::move(done)] {
        QString error = commit(replaceExisting);
        done();
        return error;
    });
}

QString OutputStaging::commitResult() {
    return m_commit.valid() ? m_commit.get() : QString();
}

QString OutputStaging::renameToFinal() {
    const int error = NoReplaceRename::rename(m_temporaryPath, m_finalPath);
    return error == 0 ? QString() : renameError(systemError(error));
}

// rename(2) swaps the new file in atomically: there is no moment without a whole file there.
QString OutputStaging::replaceFinal() {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(m_temporaryPath).toStdString(),
                            QFile::encodeName(m_finalPath).toStdString(), error);
    return error ? renameError(QString::fromStdString(error.message())) : QString();
}

// The new name is an entry of the folder: until the folder is on the disk, so is not the name.
QString OutputStaging::flushFolder() const {
    const QString folder = QFileInfo(m_finalPath).path();
    const int descriptor =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = descriptor < 0 ? errno : (::fsync(descriptor) == 0 ? 0 : errno);
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (flushed(error)) {
        return {};
    }
    return QStringLiteral("\"%1\" is in place, but its folder could not be written to the disk: "
                          "%2")
        .arg(m_finalPath, systemError(error));
}

QString OutputStaging::renameError(const QString& why) const {
    return QStringLiteral("could not rename \"%1\" to \"%2\": %3")
        .arg(m_temporaryPath, m_finalPath, why);
}

// Removed while still locked, so no other run can take the name for a stale file meanwhile.
void OutputStaging::discard() {
    if (m_reserved) {
        QFile::remove(m_temporaryPath);
    }
    m_lock.release();
}

// The file exists and is empty: -y lets ffmpeg open it instead of refusing, and -truncate 0
// keeps it from truncating it, because ext4 writes a file truncated to empty out in full as it
// is closed (its guard against lost rewrites), which slows the large lossless outputs down.
QStringList OutputStaging::writingToTemporary(QStringList arguments) const {
    arguments.last() = m_temporaryPath;
    arguments.insert(arguments.size() - 1, QStringLiteral("-truncate"));
    arguments.insert(arguments.size() - 1, QStringLiteral("0"));
    return arguments;
}

OutputStaging::LeftBehind OutputStaging::removeLeftBehind(const QString& finalPath) {
    LeftBehind found;
    for (const PartialFile& partial : partialFilesOf(finalPath, true)) {
        // A segment's part belongs to the conversion that holds its partial file, if any.
        if (!partial.segmentOf.isEmpty() && QFileInfo::exists(partial.segmentOf) &&
            LockedFile::writtenByAnother(partial.segmentOf)) {
            continue;
        }
        const LockedFile lock = LockedFile::lockExisting(partial.path);
        if (lock.state() == LockedFile::State::Unlockable) {
            found.leftAlone << partial.path;
        } else if (lock.state() == LockedFile::State::Locked && QFile::remove(partial.path)) {
            found.removed << partial.path;
        } else if (lock.state() == LockedFile::State::InUse &&
                   LockedFile::writtenByAnother(partial.path)) {
            found.beingWritten << partial.path;
        }
    }
    return found;
}

} // namespace Reelprep
