#include "SegmentRendezvous.h"

#include "NoReplaceRename.h"
#include "OutputNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Reelprep {

namespace {

const QString PlanName = QStringLiteral("plan");
const QString ClaimName = QStringLiteral("join.claim");

// A name that vanished between the look and the lock was taken by a process finishing the
// join or giving it up: looking again settles it.
constexpr int ClaimAttempts = 5;
// Folders made and cleared by others meanwhile; more attempts mean something else is wrong.
constexpr int OpenAttempts = 5;

} // namespace

SegmentRendezvous::SegmentRendezvous(QString finalPath, int count, const QString& partExtension,
                                     bool replacesOutput)
    : m_finalPath(std::move(finalPath)), m_count(count), m_replacesOutput(replacesOutput) {
    const QFileInfo output(m_finalPath);
    m_folder = output.path() + QLatin1Char('/') + output.completeBaseName() + PartialFileMark +
               QStringLiteral(".segments");
    m_extension = !partExtension.isEmpty()    ? partExtension
                  : output.suffix().isEmpty() ? QString()
                                              : QLatin1Char('.') + output.suffix();
}

QString SegmentRendezvous::open(const QByteArray& plan) {
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        struct stat there {};
        if (::lstat(QFile::encodeName(m_folder).constData(), &there) != 0) {
            // A run of a segment that started before the join ended and came here after it.
            if (!m_replacesOutput && QFileInfo::exists(m_finalPath)) {
                return {};
            }
            if (QString error = publishFolder(plan); !error.isEmpty()) {
                return error;
            }
        } else if (!S_ISDIR(there.st_mode)) {
            return QStringLiteral("\"%1\" is in the way of the segments' folder").arg(m_folder);
        } else if (!joinIsOver()) {
            return samePlan(plan);
        } else if (m_replacesOutput || !QFileInfo::exists(m_finalPath)) {
            // Left by a join that ended half way (its process died while it cleared up).
            removeStaleFolder();
        } else {
            return {};
        }
    }
    return QStringLiteral("cannot make the segments' folder \"%1\": others keep changing it")
        .arg(m_folder);
}

// The folder appears with its plan in it, made aside and renamed into place, so that no
// process ever sees it without its plan, nor half a plan. Empty when another's came first.
QString SegmentRendezvous::publishFolder(const QByteArray& plan) const {
    QTemporaryDir made(m_folder + QStringLiteral("-XXXXXX"));
    if (!made.isValid()) {
        return QStringLiteral("cannot create a folder beside \"%1\": %2")
            .arg(m_folder, made.errorString());
    }
    QFile written(made.filePath(PlanName));
    if (!written.open(QIODevice::WriteOnly) || written.write(plan) != plan.size() ||
        !written.flush()) {
        return QStringLiteral("cannot write the plan in \"%1\": %2")
            .arg(made.path(), written.errorString());
    }
    written.close();
    // rename(2) puts a folder only where none is, or an empty one: either way no part is lost.
    if (::rename(QFile::encodeName(made.path()).constData(),
                 QFile::encodeName(m_folder).constData()) != 0) {
        return {};
    }
    made.setAutoRemove(false);
    // The folder it found missing may have been a finished join's, cleared just before: its
    // output is in place by then.
    if (!m_replacesOutput && QFileInfo::exists(m_finalPath)) {
        QFile::remove(planPath());
        removeFolderIfEmpty();
    }
    return {};
}

QString SegmentRendezvous::samePlan(const QByteArray& plan) const {
    QFile there(planPath());
    if (!there.open(QIODevice::ReadOnly) && joinIsOver()) {
        return {}; // taken away as the join ended
    }
    if (!there.isOpen()) {
        return QStringLiteral("cannot read \"%1\": %2").arg(planPath(), there.errorString());
    }
    if (there.readAll() != plan) {
        return QStringLiteral("\"%1\" holds the segments of another conversion of this output; "
                              "remove it to start again")
            .arg(m_folder);
    }
    return {};
}

// Renamed away first, in one step, so that of two processes that find it only one clears it,
// and a part put in it meanwhile goes with it.
void SegmentRendezvous::removeStaleFolder() const {
    // rename(2) onto an empty folder replaces it; the folder's contents go with `aside`.
    const QTemporaryDir aside(m_folder + QStringLiteral("-XXXXXX"));
    if (aside.isValid()) {
        ::rename(QFile::encodeName(m_folder).constData(),
                 QFile::encodeName(aside.path()).constData());
    }
}

// Marked partial, as the folder is: a recursive listing that enters it lists no part.
QString SegmentRendezvous::partPath(int index) const {
    return m_folder + QStringLiteral("/part-%1").arg(index, 4, 10, QLatin1Char('0')) +
           PartialFileMark + m_extension;
}

bool SegmentRendezvous::hasPart(int index) const {
    return QFileInfo(partPath(index)).isFile();
}

// The record is whole before the part is there: a joiner that finds the part finds it too.
// Two runs of a segment write the same record, so the first one stays.
QString SegmentRendezvous::placePart(int index, const QString& written,
                                     const QByteArray& record) const {
    if (QString error = placeRecord(index, record); !error.isEmpty()) {
        return error;
    }
    const int error = NoReplaceRename::rename(written, partPath(index));
    if (error == EEXIST) {
        QFile::remove(written);
    } else if (error != 0) {
        return QStringLiteral("cannot put the part \"%1\" in place: %2")
            .arg(written, QString::fromLocal8Bit(std::strerror(error)));
    }
    return {};
}

QString SegmentRendezvous::placeRecord(int index, const QByteArray& record) const {
    if (record.isEmpty()) {
        return {};
    }
    QTemporaryFile recorded(m_folder + QStringLiteral("/record.XXXXXX"));
    if (!recorded.open() || recorded.write(record) != record.size() || !recorded.flush()) {
        return QStringLiteral("cannot write a record in \"%1\": %2")
            .arg(m_folder, recorded.errorString());
    }
    const int error = NoReplaceRename::rename(recorded.fileName(), recordPath(index));
    if (error != 0 && error != EEXIST) {
        return QStringLiteral("cannot write \"%1\": %2")
            .arg(recordPath(index), QString::fromLocal8Bit(std::strerror(error)));
    }
    recorded.setAutoRemove(error != 0);
    return {};
}

QByteArray SegmentRendezvous::partRecord(int index) const {
    QFile recorded(recordPath(index));
    return recorded.open(QIODevice::ReadOnly) ? recorded.readAll() : QByteArray();
}

QString SegmentRendezvous::recordPath(int index) const {
    return partPath(index) + QStringLiteral(".record");
}

// Read from the folder's listing: opening a folder on NFS fetches it afresh, where a name
// looked up before may be remembered as missing.
QList<int> SegmentRendezvous::missingParts() const {
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden);
    const QSet<QString> there(names.begin(), names.end());
    QList<int> missing;
    for (int index = 0; index < m_count; ++index) {
        if (!there.contains(QFileInfo(partPath(index)).fileName())) {
            missing << index;
        }
    }
    return missing;
}

QString SegmentRendezvous::claimPath() const {
    return m_folder + QLatin1Char('/') + ClaimName;
}

QString SegmentRendezvous::planPath() const {
    return m_folder + QLatin1Char('/') + PlanName;
}

// The output in place says so before the plan is gone: the joiner commits it first.
bool SegmentRendezvous::joinIsOver() const {
    return !QFileInfo::exists(planPath()) || (!m_replacesOutput && QFileInfo::exists(m_finalPath));
}

SegmentRendezvous::Turn SegmentRendezvous::takeTurn() {
    for (int attempt = 0; attempt < ClaimAttempts; ++attempt) {
        if (joinIsOver()) {
            return Turn::JoinedElsewhere;
        }
        if (!missingParts().isEmpty()) {
            return Turn::Waiting;
        }
        LockedFile claim = LockedFile::createNew(claimPath());
        // Made by this process: where no lock reaches, the name alone is the claim.
        bool made = claim.state() != LockedFile::State::Failed;
        if (claim.alreadyExists()) {
            // Its holder's lock went with it: a joiner that died, or one that is just done.
            claim = LockedFile::lockExisting(claimPath());
            made = false;
        }
        if (claim.state() == LockedFile::State::InUse) {
            return Turn::JoinedElsewhere;
        }
        if (claim.state() == LockedFile::State::Failed && claim.lostToAnotherRun()) {
            continue;
        }
        if (claim.state() == LockedFile::State::Failed ||
            (claim.state() == LockedFile::State::Unlockable && !made)) {
            return Turn::Unsure;
        }
        // Held now: what was there a moment ago may be a join that has just finished.
        m_claim = std::move(claim);
        if (!joinIsOver() && missingParts().isEmpty()) {
            return Turn::Joining;
        }
        giveUp();
        return Turn::JoinedElsewhere;
    }
    return Turn::JoinedElsewhere;
}

void SegmentRendezvous::finish() {
    QFile::remove(planPath());
    removeParts();
    // Removed while held, so no process takes the name for a dead joiner's meanwhile.
    QFile::remove(claimPath());
    m_claim.release();
    removeFolderIfEmpty();
}

void SegmentRendezvous::giveUp() {
    QFile::remove(claimPath());
    m_claim.release();
}

void SegmentRendezvous::leave(const QString& ownPart) {
    if (joinIsOver() && !ownPart.isEmpty()) {
        QFile::remove(ownPart);
    }
    removeFolderIfEmpty();
}

void SegmentRendezvous::removeParts() const {
    for (int index = 0; index < m_count; ++index) {
        QFile::remove(partPath(index));
        QFile::remove(recordPath(index));
    }
}

// rmdir(2) takes only an empty folder: a part another process still writes keeps it.
void SegmentRendezvous::removeFolderIfEmpty() const {
    ::rmdir(QFile::encodeName(m_folder).constData());
}

} // namespace Reelprep
