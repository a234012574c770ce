#pragma once

#include "FolderListing.h"
#include "InputFile.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace Reelprep {

// The video files that paths handed over by the user stand for, as drops, `reelprep PATH...` and
// the command line take them: a folder gives its files as Add lists them (FolderListing), a
// video file (FolderListing::isListedFileName) stands for itself, anything else is left out
// with a line saying why. Video files given (with no folder in between) that are the parts of
// one recording by their camera's names are that recording, as in a folder. Blocking
// file-system work, like FolderListing.
class InputSelection {
public:
    enum class Kind { Folder, VideoFile, Other };

    static Kind kindOf(const QFileInfo& path);
    // "Not added: "PATH" does not exist.", "... is a hidden file (Add skips those too).",
    // "... is a FIFO (a named pipe), not a file." (EntryCheck::notAFile), "...: its name is
    // not UTF-8, ..." (EntryCheck::notUtf8Part) or "... is neither a folder nor a video file
    // (.mp4, ...)."
    static QString rejection(const QFileInfo& path);

    // Takes each path in turn, relative ones from the current folder; the files come in the
    // order of the paths, each folder's sorted as Add sorts them.
    static InputSelection collect(const QStringList& paths, const FolderListing::Options& options);

    // Each file with the folder it was found in as given (none for a file given as it is).
    const QList<InputFile>& files() const { return m_files; }
    // One line per path that gave nothing: missing, neither a folder nor a video file, or a
    // folder that cannot be read.
    const QStringList& rejected() const { return m_rejected; }
    // Sub-folders left out on the way (unreadable, links back); the rest was still listed.
    const QStringList& notes() const { return m_notes; }

private:
    void addFolder(const QFileInfo& folder, const FolderListing::Options& options);

    QList<InputFile> m_files;
    QStringList m_rejected;
    QStringList m_notes;
};

} // namespace Reelprep
