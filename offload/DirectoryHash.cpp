#include "DirectoryHash.h"

#include "Xxh64.h"

#include <QSet>
#include <algorithm>

namespace Reelprep {

namespace {

// One child's hashes, as its folder's two hashes take them.
struct Child {
    quint64 content = 0;
    quint64 structureEntry = 0; // xxh64(name + the child's hash bytes)
};

quint64 structureEntry(const QString& name, quint64 childHash) {
    Xxh64 entry;
    entry.add(name.toUtf8());
    entry.add(Xxh64::digestBytes(childHash));
    return entry.value();
}

// Fixed-width lowercase hex sorts as the numbers do, so sorting the values sorts the texts.
quint64 hashOfSorted(QList<quint64> hashes) {
    std::sort(hashes.begin(), hashes.end());
    Xxh64 hash;
    for (const quint64 value : hashes) {
        hash.add(Xxh64::digestBytes(value));
    }
    return hash.value();
}

DirectoryHash::Hashes hashesOf(const QList<Child>& children) {
    QList<quint64> contents;
    QList<quint64> entries;
    for (const Child& child : children) {
        contents.append(child.content);
        entries.append(child.structureEntry);
    }
    return {hashOfSorted(contents), hashOfSorted(entries)};
}

int depthOf(const QString& path) {
    return path.isEmpty() ? 0 : int(path.count(u'/')) + 1;
}

// Every folder of the roll: those given, the parents of each file and of each folder, the roll.
QStringList everyFolder(const QList<RollFile>& files, const QStringList& folders) {
    QSet<QString> all{QString()};
    QStringList paths = folders;
    for (const RollFile& file : files) {
        paths.append(DirectoryHash::parentOf(file.path));
    }
    for (QString path : paths) {
        while (!path.isEmpty() && !all.contains(path)) {
            all.insert(path);
            path = DirectoryHash::parentOf(path);
        }
    }
    QStringList sorted(all.cbegin(), all.cend());
    // Deepest first, so that a folder's sub-folders are hashed before it.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return depthOf(a) != depthOf(b) ? depthOf(a) > depthOf(b) : a < b;
    });
    return sorted;
}

} // namespace

QString DirectoryHash::parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

QString DirectoryHash::nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QHash<QString, DirectoryHash::Hashes> DirectoryHash::ofRoll(const QList<RollFile>& files,
                                                            const QStringList& folders) {
    QHash<QString, QList<Child>> children;
    for (const RollFile& file : files) {
        children[parentOf(file.path)].append(
            {file.xxh64, structureEntry(nameOf(file.path), file.xxh64)});
    }
    QHash<QString, Hashes> hashes;
    for (const QString& folder : everyFolder(files, folders)) {
        const Hashes folderHashes = hashesOf(children.value(folder));
        hashes.insert(folder, folderHashes);
        if (!folder.isEmpty()) {
            children[parentOf(folder)].append(
                {folderHashes.content, structureEntry(nameOf(folder), folderHashes.structure)});
        }
    }
    return hashes;
}

} // namespace Reelprep
