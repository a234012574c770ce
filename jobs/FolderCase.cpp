#include "FolderCase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace Reelprep {

FolderCase FolderCase::probe(const QString& folder) {
    // Hidden, so a probe left by a run that died mid-way is never listed as an input; unique,
    // so no other run's probe or file answers for it.
    const QString name =
        QStringLiteral(".reelprep-case-") + QUuid::createUuid().toString(QUuid::Id128);
    const QDir dir(folder);
    QFile probeFile(dir.filePath(name));
    if (!probeFile.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return FolderCase(false);
    }
    probeFile.close();
    const bool ignoresCase = QFileInfo::exists(dir.filePath(name.toUpper()));
    probeFile.remove();
    return FolderCase(ignoresCase);
}

// Simple case folding, as such file systems compare: "ß" stays apart from "ss".
QString FolderCase::comparable(const QString& fileName) const {
    return m_ignoresCase ? fileName.toCaseFolded() : fileName;
}

} // namespace Reelprep
