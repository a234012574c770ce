#include "OutputStaging.h"

#include "OutputNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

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

} // namespace

OutputStaging::OutputStaging(QString finalPath)
    : m_finalPath(std::move(finalPath)), m_temporaryPath(temporaryName(nameParts(m_finalPath), 1)) {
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

QString OutputStaging::commit(bool replaceExisting) {
    QFile temporary(m_temporaryPath);
    if (!m_reserved || temporary.size() == 0) {
        return QStringLiteral("ffmpeg wrote no output file");
    }
    if (replaceExisting) {
        return replaceFinal();
    }
    // QFile::rename refuses to replace an existing target.
    if (!temporary.rename(m_finalPath)) {
        return renameError(temporary.errorString());
    }
    m_lock.release();
    return {};
}

// rename(2) swaps the new file in atomically: there is no moment without a whole file there.
QString OutputStaging::replaceFinal() {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(m_temporaryPath).toStdString(),
                            QFile::encodeName(m_finalPath).toStdString(), error);
    if (error) {
        return renameError(QString::fromStdString(error.message()));
    }
    m_lock.release();
    return {};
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
    const NameParts parts = nameParts(finalPath);
    const QFileInfo stem(parts.stem);
    const QRegularExpression ours(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(stem.fileName() + PartialFileMark) +
        QStringLiteral("(-[0-9]+)?") + QRegularExpression::escape(parts.extension)));
    LeftBehind found;
    const QDir folder(stem.path());
    const QStringList candidates = folder.entryList({QLatin1Char('*') + PartialFileMark + u'*'},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : candidates) {
        if (!ours.match(name).hasMatch()) {
            continue;
        }
        const QString path = folder.filePath(name);
        const LockedFile lock = LockedFile::lockExisting(path);
        if (lock.state() == LockedFile::State::Unlockable) {
            found.leftAlone << path;
        } else if (lock.state() == LockedFile::State::Locked && QFile::remove(path)) {
            found.removed << path;
        }
    }
    return found;
}

} // namespace Reelprep
