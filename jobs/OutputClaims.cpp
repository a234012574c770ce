#include "OutputClaims.h"

#include <QDir>
#include <QFileInfo>

namespace Reelprep {

QString OutputClaims::claim(const QString& input, const QString& output) {
    const QString key = outputKey(output);
    const auto earlier = m_claims.constFind(key);
    if (earlier == m_claims.cend()) {
        m_claims.insert(key, {input, output});
        return {};
    }
    if (resolved(earlier->input) == resolved(input)) {
        return {};
    }
    const QString earlierName = QFileInfo(earlier->output).fileName();
    const QString sameFile =
        earlierName == QFileInfo(output).fileName()
            ? QString()
            : QStringLiteral(" (the same file as \"%1\" in this folder, which ignores letter case)")
                  .arg(earlierName);
    return QStringLiteral("\"%1\" and \"%2\" both give \"%3\"%4; only the first is converted to it")
        .arg(earlier->input, input, output, sameFile);
}

// A folder that does not exist yet resolves to its clean absolute path.
QString OutputClaims::realFolder(const QString& folder) {
    auto known = m_realFolders.constFind(folder);
    if (known == m_realFolders.cend()) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        known = m_realFolders.insert(
            folder, real.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : real);
    }
    return *known;
}

QString OutputClaims::resolved(const QString& path) {
    const QFileInfo info(path);
    return realFolder(info.path()) + QLatin1Char('/') + info.fileName();
}

QString OutputClaims::outputKey(const QString& output) {
    const QFileInfo info(output);
    const QString folder = realFolder(info.path());
    auto names = m_outputFolders.constFind(folder);
    if (names == m_outputFolders.cend()) {
        names = m_outputFolders.insert(folder, FolderCase::probe(folder));
    }
    return folder + QLatin1Char('/') + names->comparable(info.fileName());
}

} // namespace Reelprep
