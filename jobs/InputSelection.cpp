#include "InputSelection.h"

#include <QDir>

namespace Reelprep {

InputSelection::Kind InputSelection::kindOf(const QFileInfo& path) {
    if (path.isDir()) {
        return Kind::Folder;
    }
    if (path.isFile() && FolderListing::isListedFileName(path.fileName())) {
        return Kind::Mp4File;
    }
    return Kind::Other;
}

QString InputSelection::rejection(const QFileInfo& path) {
    const QString why = path.exists() || path.isSymLink()
                            ? QStringLiteral("is neither a folder nor an MP4 file")
                            : QStringLiteral("does not exist");
    return QStringLiteral("Not added: \"%1\" %2.").arg(path.filePath(), why);
}

InputSelection InputSelection::collect(const QStringList& paths,
                                       const FolderListing::Options& options) {
    InputSelection selection;
    for (const QString& path : paths) {
        const QFileInfo info(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
        switch (kindOf(info)) {
        case Kind::Folder:
            selection.addFolder(info, options);
            break;
        case Kind::Mp4File:
            selection.m_files << info.absoluteFilePath();
            break;
        case Kind::Other:
            selection.m_rejected << rejection(QFileInfo(path));
            break;
        }
    }
    return selection;
}

void InputSelection::addFolder(const QFileInfo& folder, const FolderListing::Options& options) {
    if (!folder.isReadable() || !folder.isExecutable()) {
        m_rejected << QStringLiteral("Not added: the folder \"%1\" cannot be read.")
                          .arg(folder.absoluteFilePath());
        return;
    }
    const FolderListing listing = FolderListing::list(folder.absoluteFilePath(), options);
    m_files += listing.files();
    m_notes += listing.problems();
}

} // namespace Reelprep
