#include "InputSelection.h"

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
    QString why = QStringLiteral("does not exist");
    if (path.isFile() && FolderListing::isHiddenFileName(path.fileName())) {
        why = QStringLiteral("is a hidden file (Add skips those too)");
    } else if (path.exists() || path.isSymLink()) {
        why = QStringLiteral("is neither a folder nor a video file %1")
                  .arg(FolderListing::listedExtensions());
    }
    return QStringLiteral("Not added: \"%1\" %2.").arg(path.filePath(), why);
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
