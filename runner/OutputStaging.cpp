#include "OutputStaging.h"

#include <QFile>
#include <QFileInfo>

namespace Reelprep {

namespace {

// "dir/clip.avi" -> "dir/clip.reelprep-partial.avi", numbered if that name is taken.
QString freeTemporaryName(const QString& finalPath) {
    const QFileInfo info(finalPath);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = stem + QStringLiteral(".reelprep-partial") + extension;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n) {
        candidate = stem + QStringLiteral(".reelprep-partial-%1").arg(n) + extension;
    }
    return candidate;
}

} // namespace

OutputStaging::OutputStaging(QString finalPath)
    : m_finalPath(std::move(finalPath)), m_temporaryPath(freeTemporaryName(m_finalPath)) {}

QString OutputStaging::commit() {
    QFile temporary(m_temporaryPath);
    if (!temporary.exists()) {
        return QStringLiteral("ffmpeg wrote no output file");
    }
    // QFile::rename refuses to replace an existing target.
    if (!temporary.rename(m_finalPath)) {
        return QStringLiteral("could not rename \"%1\" to \"%2\": %3")
            .arg(m_temporaryPath, m_finalPath, temporary.errorString());
    }
    return {};
}

void OutputStaging::discard() { QFile::remove(m_temporaryPath); }

} // namespace Reelprep
