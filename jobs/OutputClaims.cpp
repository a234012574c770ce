#include "OutputClaims.h"

#include <QDir>
#include <QFileInfo>

namespace Reelprep {

QString OutputClaims::claim(const QString& input, const QString& output) {
    const QString key = resolved(output);
    const auto earlier = m_inputOfOutput.constFind(key);
    if (earlier == m_inputOfOutput.cend()) {
        m_inputOfOutput.insert(key, input);
        return {};
    }
    if (resolved(*earlier) == resolved(input)) {
        return {};
    }
    return QStringLiteral("\"%1\" and \"%2\" both give \"%3\"; only the first is converted to it")
        .arg(*earlier, input, output);
}

// A folder that does not exist yet resolves to its clean absolute path.
QString OutputClaims::resolved(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.path();
    auto known = m_folders.constFind(folder);
    if (known == m_folders.cend()) {
        const QString real = QFileInfo(folder).canonicalFilePath();
        known =
            m_folders.insert(folder, real.isEmpty() ? QDir::cleanPath(info.absolutePath()) : real);
    }
    return *known + QLatin1Char('/') + info.fileName();
}

} // namespace Reelprep
