#include "RollVerification.h"

#include "MhlGeneration.h"
#include "MhlHistory.h"
#include "RollListing.h"
#include "RollSeal.h"
#include "UncachedRead.h"
#include "Xxh64.h"

#include <QDir>
#include <QFileInfo>

namespace Reelprep {

namespace {

// The file read again, as the next generation lists it; `failure` set when it is not the same.
RollFile readAgain(const QString& rollFolder, const RollListing::Entry& onDisk,
                   const RollFile& known, QString* failure) {
    RollFile file = known;
    file.size = onDisk.size;
    file.lastModificationDate = onDisk.lastModificationDate;
    const UncachedRead::Result read = UncachedRead::xxh64Of(QDir(rollFolder).filePath(onDisk.path));
    file.hashDate = QDateTime::currentDateTimeUtc();
    if (!read.read) {
        *failure = QStringLiteral("cannot be read: ") + read.error;
    } else if (read.xxh64 != known.xxh64) {
        file.xxh64 = read.xxh64;
        *failure = QStringLiteral("its content changed (xxh64 %1, was %2)")
                       .arg(Xxh64::hexText(read.xxh64), Xxh64::hexText(known.xxh64));
    }
    file.action = failure->isEmpty() ? RollFile::Action::Verified : RollFile::Action::Failed;
    return file;
}

// Every file the history knows read again, as the next generation lists it; what differs from
// the history goes into `report`.
QList<RollFile> compareWithHistory(const QString& rollFolder, const MhlHistory& history,
                                   const QStringList& patterns, const std::atomic_bool* cancelled,
                                   RollVerification::Report& report) {
    QMap<QString, RollListing::Entry> onDisk;
    for (const RollListing::Entry& file : RollListing::of(rollFolder, patterns).files) {
        onDisk.insert(file.path, file);
    }
    QList<RollFile> files;
    for (const RollFile& known : history.lastVerified()) {
        if (cancelled != nullptr && *cancelled) {
            break;
        }
        if (!onDisk.contains(known.path)) {
            report.missing.append(known.path);
            continue;
        }
        QString failure;
        files.append(readAgain(rollFolder, onDisk.take(known.path), known, &failure));
        if (failure.isEmpty()) {
            report.verified.append(known.path);
        } else {
            report.failed.append({known.path, failure});
        }
    }
    report.added = onDisk.keys();
    return files;
}

} // namespace

bool RollVerification::Report::passed() const {
    return error.isEmpty() && failed.isEmpty() && missing.isEmpty() && added.isEmpty();
}

QStringList RollVerification::Report::fileLines() const {
    QStringList lines;
    for (const Failure& failure : failed) {
        lines.append(QStringLiteral("changed: ") + failure.path + QStringLiteral(": ") +
                     failure.reason);
    }
    for (const QString& path : missing) {
        lines.append(QStringLiteral("missing: ") + path);
    }
    for (const QString& path : added) {
        lines.append(QStringLiteral("new: ") + path);
    }
    return lines;
}

QString RollVerification::Report::summary() const {
    const qsizetype known = verified.size() + failed.size() + missing.size();
    QString text =
        QStringLiteral("%1 of %2 files of %3 verified against its manifest; %4 changed, %5 "
                       "missing, %6 new.")
            .arg(QString::number(verified.size()), QString::number(known), rollName,
                 QString::number(failed.size()), QString::number(missing.size()),
                 QString::number(added.size()));
    if (!generationPath.isEmpty()) {
        text += QStringLiteral(" Sealed in ") + generationPath + QLatin1Char('.');
    }
    return text;
}

bool RollVerification::isSealedRoll(const QString& folder) {
    return QFileInfo(MhlHistory::folderOf(folder) + QLatin1Char('/') + MhlChain::FileName).isFile();
}

RollVerification::Report RollVerification::run(const QString& rollFolder, Sealing sealing,
                                               const std::atomic_bool* cancelled) {
    Report report;
    report.rollName = QFileInfo(rollFolder).fileName();
    const MhlHistory history = MhlHistory::read(rollFolder);
    if (!history.isValid() || history.isEmpty()) {
        report.error =
            history.isValid()
                ? rollFolder + QStringLiteral(" has no manifest (no ascmhl/ascmhl_chain.xml)")
                : history.error();
        return report;
    }
    const QStringList patterns = history.ignorePatterns().isEmpty()
                                     ? RollSeal::defaultIgnorePatterns()
                                     : history.ignorePatterns();
    const QList<RollFile> files =
        compareWithHistory(rollFolder, history, patterns, cancelled, report);
    if (sealing == Sealing::None || (cancelled != nullptr && *cancelled)) {
        return report;
    }
    const RollSeal::Result sealed =
        RollSeal::seal({rollFolder, report.rollName, MhlGeneration::InPlace, files, patterns});
    if (sealed.sealed) {
        report.generationPath = sealed.generationPath;
    } else {
        report.error = sealed.error;
    }
    return report;
}

} // namespace Reelprep
