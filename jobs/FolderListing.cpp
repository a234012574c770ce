#include "FolderListing.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace Reelprep {

bool FolderListing::isHiddenFileName(const QString& fileName) {
    return fileName.startsWith(QLatin1Char('.'));
}

bool FolderListing::isListedFileName(const QString& fileName) {
    return !isHiddenFileName(fileName) &&
           fileName.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive);
}

FolderListing FolderListing::list(const QString& folder, const Options& options) {
    FolderListing listing;
    Options walking = options;
    if (!walking.skippedFolder.isEmpty()) {
        walking.skippedFolder = QDir::cleanPath(QDir(walking.skippedFolder).absolutePath());
    }
    listing.walk(QDir(folder).absolutePath(), walking);
    std::sort(listing.m_files.begin(), listing.m_files.end(),
              [](const QString& left, const QString& right) {
                  return left.compare(right, Qt::CaseInsensitive) < 0;
              });
    return listing;
}

void FolderListing::walk(const QString& folder, const Options& options) {
    if (options.cancelled && options.cancelled()) {
        return;
    }
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isReadable() || !folderInfo.isExecutable()) {
        m_problems << QStringLiteral("Skipped \"%1\": the folder cannot be read.").arg(folder);
        return;
    }
    const QString canonical = folderInfo.canonicalFilePath();
    if (m_walkedFolders.contains(canonical)) {
        m_problems << QStringLiteral("Skipped \"%1\": it leads back to \"%2\", already listed.")
                          .arg(folder, canonical);
        return;
    }
    m_walkedFolders.insert(canonical);

    QStringList subFolders;
    const QDir::Filters filters =
        options.recursive ? QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files;
    QDirIterator entries(folder, filters);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString name = entry.fileName();
        if (entry.isDir()) {
            if (!options.skippedFolderNames.contains(name) &&
                entry.absoluteFilePath() != options.skippedFolder) {
                subFolders << entry.absoluteFilePath();
            }
        } else if (isListedFileName(name)) {
            m_files << entry.absoluteFilePath();
        }
    }
    for (const QString& subFolder : subFolders) {
        walk(subFolder, options);
    }
}

} // namespace Reelprep
