#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace Reelprep {

// How one kind of camera names and places what it writes on a card: its clips, how a recording
// it split is named part by part, its own proxy and sidecar of each clip, and the folders that
// hold files of a video type that are not clips. Plain data; the rows are cameraLayouts().
struct CameraLayout {
    // How the parts of one recording are told by name.
    enum class Parts {
        None,       // every clip is a recording of its own
        Chapters,   // the part's number is in the name beside the recording's (GoPro)
        NextNumber, // a full file goes on in the next file number (FAT32's 4 GB limit)
    };

    // Each member has its default here, so that a row names only what its camera writes.
    QString camera{}; // for messages and the documentation: "GoPro HERO5 and later"
    // A clip of this camera by the end of its absolute path, any letter case. The named group
    // `part` is the part's place in its recording; the rest of the path names the recording.
    QRegularExpression clip{};
    Parts parts = Parts::None;
    // NextNumber: the size at which the camera starts the next file; a clip smaller than
    // FullFileShare of it ended the recording.
    qint64 splitBytes = 0;
    // The camera's proxy and sidecar of a clip: what replaces the clip's match in its path
    // (\1... are its groups); empty where the camera writes none.
    QString proxy{};
    QString sidecar{};
    // Folders whose files are the camera's own (proxies, audio, thumbnails, its database),
    // never clips, each by the end of its path, with what it holds.
    struct OwnFolder {
        QRegularExpression folder{};
        QString holds{}; // "the camera's proxies"
    };
    QList<OwnFolder> ownFolders{};
    // The folder at a card's root that shows this camera may have written it ("DCIM"), and
    // where below the root it keeps its clips ("DCIM/*": any one folder below DCIM).
    QString rootMarker{};
    QStringList clipFolders{};
};

// Cameras stop a little short of the file system's limit to close the file.
constexpr double FullFileShare = 0.9;
constexpr qint64 Fat32SplitBytes = 4294967295LL; // FAT32's largest file
constexpr qint64 AvchdSplitBytes = 2147483648LL; // AVCHD streams are cut at 2 GiB

// Every camera known, one row each. Any thread.
const QList<CameraLayout>& cameraLayouts();

// A clip's row and what its pattern matched.
struct CameraClip {
    const CameraLayout* layout = nullptr; // nullptr for a clip no row describes
    QRegularExpressionMatch match;
};

// The row whose clip pattern `path` (absolute) matches. Only the end of the path is looked at,
// so that deep folders cost no more than shallow ones.
CameraClip cameraClipOf(const QString& path);
inline const CameraLayout* cameraLayoutOf(const QString& path) {
    return cameraClipOf(path).layout;
}

} // namespace Reelprep
