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

    QString path;        // a recording the camera split into parts: its first part
    QString addedFolder; // absolute; empty for a file added on its own
    // The parts after `path` of a recording the camera split (GoPro chapters, 4 GB spans,
    // AVCHD streams), in recording order; empty for a recording in one file.
    QStringList laterParts;
    // The proxy the camera recorded of each part, `path`'s first, in the same order; empty
    // where it recorded none.
    QStringList cameraProxies;
    // What the camera wrote beside the clip about it (Sony's C0001M01.XML); empty for none.
    QString sidecar;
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
