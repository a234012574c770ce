#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// One recording as the camera left it: the clip files it split it into and what it wrote
// beside them.
struct Recording {
    QStringList parts;         // in recording order; one for a recording in one file
    QStringList cameraProxies; // the camera's proxy of each part; empty unless every part has one
    QString sidecar;           // beside the first part; empty for none
};

// Tells the recordings among clip files by the names cameras give them (cameraLayouts()).
// Names only: whether the parts' media agree is the engine's to check. Blocking: looks the
// proxies, sidecars and the sizes of FAT32 spans up on disk; any thread.
class CardRecordings {
public:
    // The recordings of `clips` (absolute paths), in the order of their first parts in
    // `clips`. A part joins the one before it when it comes next by number (GX010042,
    // GX020042; GOPR0042, GP010042) and, where a camera splits at the file system's limit
    // (DJI_0001, DJI_0002), only when the one before filled it. Without `joinParts` every
    // clip is a recording of its own, with its own proxy and sidecar.
    static QList<Recording> group(const QStringList& clips, bool joinParts);

    // What a folder holds when it is one of a camera's own, never clips ("the camera's
    // proxies"); empty for any other folder. Pure: looks at the path only.
    static QString ownFolderHolds(const QString& folder);
};

} // namespace Reelprep
