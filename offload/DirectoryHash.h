#pragma once

#include "RollFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Reelprep {

// The two hashes an ASC MHL manifest gives a folder, over xxHash64. Its content hash is the
// xxh64 of its children's content hashes (8 raw big-endian bytes each) concatenated in the order
// of their hex text; its structure hash the same over one entry per child, each the xxh64 of the
// child's name in UTF-8 followed by the child's hash (a file's content hash, a folder's structure
// hash). A folder with nothing in it hashes empty input. Pure.
class DirectoryHash {
public:
    struct Hashes {
        quint64 content = 0;
        quint64 structure = 0;
        bool operator==(const Hashes&) const = default;
    };

    // The hashes of every folder of a roll, keyed by its path relative to the roll ("" for the
    // roll's own folder, "Clips/Sub" below it), over the files given. `folders` adds folders that
    // hold no file (the parents of each file are taken anyway).
    static QHash<QString, Hashes> ofRoll(const QList<RollFile>& files, const QStringList& folders);

    // The folder "a/b" is in, "" for a path at the roll's top.
    static QString parentOf(const QString& path);
    // The last part of a path: "b" for "a/b".
    static QString nameOf(const QString& path);
};

} // namespace Reelprep
