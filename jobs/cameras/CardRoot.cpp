#include "CardRoot.h"

#include "CameraLayout.h"

#include <QDir>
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

// The folder is read once: it may hold thousands of clips.
bool CardRoot::isCardRoot(const QString& folder) {
    const QStringList subFolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    const QList<CameraLayout>& layouts = cameraLayouts();
    return std::any_of(layouts.begin(), layouts.end(), [&](const CameraLayout& layout) {
        return subFolders.contains(layout.rootMarker, Qt::CaseInsensitive);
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
