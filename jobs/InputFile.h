#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace Reelprep {

// One checked input, with the folder it was added with: under an output folder, its outputs
// keep its path below that folder ("CARD1/DCIM/100MEDIA/C0001.avi"). A file added on its own
// has no added folder, and its outputs go straight into the output folder.
struct InputFile {
    // Explicit, so that a braced list of paths never reads as one file and its folder.
    explicit InputFile(QString file, QString folder = {})
        : path(std::move(file)), addedFolder(std::move(folder)) {}

    QString path;
    QString addedFolder; // absolute; empty for a file added on its own
};

// Files added on their own, in order.
inline QList<InputFile> inputFilesOnTheirOwn(const QStringList& paths) {
    QList<InputFile> files;
    files.reserve(paths.size());
    for (const QString& path : paths) {
        files << InputFile(path);
    }
    return files;
}

} // namespace Reelprep
