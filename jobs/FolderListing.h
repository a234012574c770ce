#pragma once

#include "InputFile.h"
#include "OutputNames.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace Reelprep {

// The camera files of a folder, as Add, drops and the command line take them: names ending in
// .mp4, .mov, .m4v, .mts, .m2ts, .mxf or .mkv in any letter case, hidden files and folders left
// out (the "._" files other systems leave on camera cards are not videos), and so are
// Reelprep's own outputs: "clip_hq.mov" beside "clip.mp4" is left out with a note, and so is
// a conversion's temporary file ("clip_hq.reelprep-partial.mov"), always. An entry named as a
// clip that is no file (a FIFO, a link that leads nowhere or in a circle) or whose name is not
// UTF-8 is left out with a line saying why; none is ever opened. What a camera keeps beside its
// clips is no clip either: its proxies, thumbnails and own files (cameraLayouts()), and a
// recording it split into parts is one recording. A card's root (CardRoot) is listed from
// where its cameras keep their clips, without `recursive`. Blocking
// file-system work: call it off the window's thread for folders that may be large or slow.
class FolderListing {
public:
    struct Options {
        // Sub-folders too, at any depth.
        bool recursive = false;
        // The parts of a recording a camera split (GoPro chapters, 4 GB spans) as one; false:
        // each part a recording of its own.
        bool joinParts = true;
        // Folder names never entered (Reelprep's own output sub-folders).
        QStringList skippedFolderNames = {HQSubDirectoryName, LQSubDirectoryName};
        // A folder never entered, wherever it lies in the tree (the output folder): absolute.
        QString skippedFolder;
        // Polled between folders; true ends the walk early with what was found so far.
        std::function<bool()> cancelled;
    };

    // Lists `folder`: absolute paths sorted by path, ignoring letter case. Folders that cannot
    // be read and links back to a folder already walked are skipped, each with a line in
    // problems(); they never hang or end the walk.
    static FolderListing list(const QString& folder, const Options& options);
    static FolderListing list(const QString& folder) { return list(folder, Options{}); }

    // True for a file name that Add would list ("clip.MP4", "00001.MTS"; not "._clip.mp4",
    // "clip.avi" nor "clip_hq.reelprep-partial.mov").
    static bool isListedFileName(const QString& fileName);
    // "(.mp4, .mov, .m4v, .mts, .m2ts, .mxf or .mkv)", for messages.
    static QString listedExtensions();
    // True for a sub-folder a recursive listing enters: not hidden, not one of the skipped
    // names, not the skipped folder. Pure: looks at the path only.
    static bool entersSubFolder(const QString& folder, const Options& options);
    // True for "._clip.mp4" and the like: the litter other systems leave on camera cards.
    static bool isHiddenFileName(const QString& fileName);

    // The recordings among `clips` (absolute paths) by their camera's names, in the order of
    // their first parts, with no added folder (CardRecordings::group).
    static QList<InputFile> recordingsOf(const QStringList& clips, const Options& options);

    // Every clip listed, the parts of a recording each on its own.
    const QStringList& files() const { return m_files; }
    // The recordings those clips make, sorted as files() by their first parts, each with the
    // listed folder as its added folder.
    const QList<InputFile>& recordings() const { return m_recordings; }
    const QStringList& problems() const { return m_problems; }

private:
    void walk(const QString& folder, const Options& options);
    // True for one of a camera's own folders (its proxies, thumbnails...), passed by: with a
    // note when it holds files of a video type, which would otherwise seem lost.
    bool passesOwnFolder(const QString& folder);
    // Leaves out the files of one folder that are outputs of another file there.
    QStringList withoutOwnOutputs(const QStringList& files);

    QStringList m_files;
    QList<InputFile> m_recordings;
    QStringList m_problems;
    QSet<QString> m_walkedFolders; // canonical paths, to break link loops
};

} // namespace Reelprep
