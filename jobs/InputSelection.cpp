#include "InputSelection.h"

#include "EntryCheck.h"

#include <QDir>

namespace Reelprep {

InputSelection::Kind InputSelection::kindOf(const QFileInfo& path) {
    if (path.isDir()) {
        return Kind::Folder;
    }
    if (path.isFile() && FolderListing::isListedFileName(path.fileName())) {
        return Kind::VideoFile;
    }
    return Kind::Other;
}

QString InputSelection::rejection(const QFileInfo& path) {
    const QString given = path.filePath();
    if (path.isFile() && FolderListing::isHiddenFileName(path.fileName())) {
        return QStringLiteral("Not added: \"%1\" is a hidden file (Add skips those too).")
            .arg(given);
    }
    if (const QString what = EntryCheck::notAFile(given); !what.isEmpty()) {
        return QStringLiteral("Not added: \"%1\" is %2.").arg(given, what);
    }
    if (path.exists() || path.isSymLink()) {
        return QStringLiteral("Not added: \"%1\" is neither a folder nor a video file %2.")
            .arg(given, FolderListing::listedExtensions());
    }
    // Qt cannot carry such a name unchanged, so the name it gives is not there: said as a
    // listing of its folder says it.
    const QString absolute = path.absoluteFilePath();
    const QString notUtf8 = EntryCheck::notUtf8Part(absolute);
    if (notUtf8 == absolute) {
        return QStringLiteral("Not added: \"%1\": its name %2.")
            .arg(given, EntryCheck::notUtf8Reason());
    }
    if (!notUtf8.isEmpty()) {
        return QStringLiteral("Not added: \"%1\": the name of \"%2\" on its way %3.")
            .arg(given, notUtf8, EntryCheck::notUtf8Reason());
    }
    return QStringLiteral("Not added: \"%1\" does not exist.").arg(given);
}

InputSelection InputSelection::collect(const QStringList& paths,
                                       const FolderListing::Options& options) {
    InputSelection selection;
    // Video files given one after another, as a job line gives a recording's parts.
    QStringList givenFiles;
    const auto takeGivenFiles = [&] {
        selection.m_files += FolderListing::recordingsOf(givenFiles, options);
        givenFiles.clear();
    };
    for (const QString& path : paths) {
        const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
        if (kindOf(info) != Kind::VideoFile) {
            takeGivenFiles();
        }
        switch (kindOf(info)) {
        case Kind::Folder:
            selection.addFolder(info, options);
            break;
        case Kind::VideoFile:
            givenFiles << info.absoluteFilePath();
            break;
        case Kind::Other:
            selection.m_rejected << rejection(QFileInfo(path));
            break;
        }
    }
    takeGivenFiles();
    return selection;
}

void InputSelection::addFolder(const QFileInfo& folder, const FolderListing::Options& options) {
    if (!folder.isReadable() || !folder.isExecutable()) {
        m_rejected << QStringLiteral("Not added: the folder \"%1\" cannot be read.")
                          .arg(folder.absoluteFilePath());
        return;
    }
    const FolderListing listing = FolderListing::list(folder.absoluteFilePath(), options);
    m_files += listing.recordings();
    m_notes += listing.problems();
}

} // namespace Reelprep
