#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// What a roll's folder holds, as its manifest lists it: every file and folder below it, hidden
// ones and the camera's own included, but for the ignore patterns (the manifests' own folder
// among them). Paths relative to the roll with '/', in name order. Blocks on the disk.
struct RollListing {
    struct Entry {
        QString path;
        qint64 size = 0; // files only
        QDateTime lastModificationDate;
    };

    QList<Entry> files;
    QList<Entry> folders;

    // The patterns every roll ignores: the manifests' folder and the Finder's folder notes. A
    // pattern matches an entry's name (wildcards '*' and '?'); one ending in '/' only a folder.
    static QStringList defaultIgnorePatterns();
    static bool ignored(const QString& name, bool isFolder, const QStringList& patterns);

    static RollListing of(const QString& rollFolder,
                          const QStringList& ignorePatterns = defaultIgnorePatterns());
};

} // namespace Reelprep
