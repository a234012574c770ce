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

} // namespace

bool RollVerification::Report::passed() const {
    return error.isEmpty() && failed.isEmpty() && missing.isEmpty() && added.isEmpty();
}

RollVerification::Report RollVerification::run(const QString& rollFolder) {
    Report report;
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
    QMap<QString, RollListing::Entry> onDisk;
    for (const RollListing::Entry& file : RollListing::of(rollFolder, patterns).files) {
        onDisk.insert(file.path, file);
    }
    QList<RollFile> files;
    for (const RollFile& known : history.lastVerified()) {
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
    const RollSeal::Result sealed = RollSeal::seal(
        {rollFolder, QFileInfo(rollFolder).fileName(), MhlGeneration::InPlace, files, patterns});
    if (sealed.sealed) {
        report.generationPath = sealed.generationPath;
    } else {
        report.error = sealed.error;
    }
    return report;
}

} // namespace Reelprep
