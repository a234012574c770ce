#include "RollListing.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Reelprep {

namespace {

void listFolder(const QString& rollFolder, const QString& relative, const QStringList& patterns,
                RollListing& listing) {
    const QDir folder(relative.isEmpty() ? rollFolder : rollFolder + u'/' + relative);
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const bool isFolder = entry.isDir() && !entry.isSymLink();
        if (RollListing::ignored(entry.fileName(), isFolder, patterns)) {
            continue;
        }
        const QString path =
            relative.isEmpty() ? entry.fileName() : relative + u'/' + entry.fileName();
        const QDateTime modified = entry.lastModified().toUTC();
        if (isFolder) {
            listing.folders.append({path, 0, modified});
            listFolder(rollFolder, path, patterns, listing);
        } else if (entry.isFile()) {
            listing.files.append({path, entry.size(), modified});
        }
    }
}

} // namespace

QStringList RollListing::defaultIgnorePatterns() {
    return {QStringLiteral(".DS_Store"), QStringLiteral("ascmhl"), QStringLiteral("ascmhl/")};
}

bool RollListing::ignored(const QString& name, bool isFolder, const QStringList& patterns) {
    for (const QString& pattern : patterns) {
        const bool foldersOnly = pattern.endsWith(u'/');
        if (foldersOnly && !isFolder) {
            continue;
        }
        const QString namePattern = foldersOnly ? pattern.chopped(1) : pattern;
        const QRegularExpression matcher(
            QRegularExpression::wildcardToRegularExpression(namePattern));
        if (matcher.match(name).hasMatch()) {
            return true;
        }
    }
    return false;
}

RollListing RollListing::of(const QString& rollFolder, const QStringList& ignorePatterns) {
    RollListing listing;
    listFolder(rollFolder, QString(), ignorePatterns, listing);
    return listing;
}

} // namespace Reelprep
