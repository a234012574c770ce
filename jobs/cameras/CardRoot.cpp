#include "CardRoot.h"

#include "CameraLayout.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace Reelprep {

namespace {

// The sub-folders of `folder` that `name` matches ("100GOPRO" for "*"), in any letter case,
// hidden ones left out.
QStringList subFolders(const QString& folder, const QString& name) {
    QStringList found;
    const QDir dir(folder);
    for (const QString& entry : dir.entryList({name}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        found << dir.filePath(entry);
    }
    return found;
}

bool holdsMarker(const QString& folder, const CameraLayout& layout) {
    return !subFolders(folder, layout.rootMarker).isEmpty();
}

} // namespace

// Asked by name, not by reading the folder, which may hold thousands of clips: as cameras write
// the marker, and in lower case as some copies leave it (a card's own file system ignores case).
bool CardRoot::isCardRoot(const QString& folder) {
    const QDir dir(folder);
    const QList<CameraLayout>& layouts = cameraLayouts();
    return std::any_of(layouts.begin(), layouts.end(), [&](const CameraLayout& layout) {
        return QFileInfo(dir.filePath(layout.rootMarker)).isDir() ||
               QFileInfo(dir.filePath(layout.rootMarker.toLower())).isDir();
    });
}

QStringList CardRoot::clipFolders(const QString& root) {
    QStringList folders;
    for (const CameraLayout& layout : cameraLayouts()) {
        if (!holdsMarker(root, layout)) {
            continue;
        }
        for (const QString& pattern : layout.clipFolders) {
            QStringList reached = {QDir(root).absolutePath()};
            for (const QString& name : pattern.split(QLatin1Char('/'))) {
                QStringList next;
                for (const QString& folder : reached) {
                    next += subFolders(folder, name);
                }
                reached = next;
            }
            folders += reached;
        }
    }
    std::sort(folders.begin(), folders.end(), [](const QString& left, const QString& right) {
        return left.compare(right, Qt::CaseInsensitive) < 0;
    });
    folders.removeDuplicates();
    return folders;
}

} // namespace Reelprep
