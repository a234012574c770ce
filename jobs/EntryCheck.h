#pragma once

#include <QList>
#include <QString>

namespace Reelprep {

// Why an entry that names a clip cannot be taken as one, in words for the user: it is no file
// (a FIFO, a link that leads nowhere or in a circle), or its name is not UTF-8. Looks at entries
// with lstat, stat and readdir only, never opens one (opening a FIFO waits for a writer).
// Blocking file-system work, any thread.
class EntryCheck {
public:
    // An entry whose name Qt cannot carry unchanged (not UTF-8: Latin-1 from an old camera or
    // share, say). Such a file cannot be opened by the name Qt gives it.
    struct UnreadableName {
        QString name; // as Qt shows it, with replacement characters
        bool folder = false;
    };

    // "a FIFO (a named pipe), not a file", "a link that leads nowhere (\"x.mp4\" does not
    // exist)", "a link that leads in a circle"...; empty for a file, a folder or a link to one,
    // and for a path that is not there at all.
    static QString notAFile(const QString& path);

    // The entries of `folder` whose names are not UTF-8; none when it cannot be read.
    static QList<UnreadableName> unreadableNames(const QString& folder);
    // "is not UTF-8, so it cannot be handed on unchanged; rename it (convmv ...)", said of a
    // name.
    static QString notUtf8Reason();
    // For an absolute path that is not there by the name Qt gives it: the part of it (the path
    // itself or a folder above it) that is there under a name that is not UTF-8, Qt showing
    // that name as it shows the path; empty when there is none.
    static QString notUtf8Part(const QString& absolutePath);
};

} // namespace Reelprep
