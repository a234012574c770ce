#include "OutputStaging.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace Reelprep {

namespace {

// "dir/clip.avi" -> "dir/clip.reelprep-partial.avi", numbered if that name is taken.
QString freeTemporaryName(const QString& finalPath) {
    const QFileInfo info(finalPath);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString extension =
        info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = stem + QStringLiteral(".reelprep-partial") + extension;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n) {
        candidate = stem + QStringLiteral(".reelprep-partial-%1").arg(n) + extension;
    }
    return candidate;
}

} // namespace

OutputStaging::OutputStaging(QString finalPath)
    : m_finalPath(std::move(finalPath)), m_temporaryPath(freeTemporaryName(m_finalPath)) {}

QString OutputStaging::commit(bool replaceExisting) {
    QFile temporary(m_temporaryPath);
    if (!temporary.exists()) {
        return QStringLiteral("ffmpeg wrote no output file");
    }
    if (replaceExisting) {
        return replaceFinal();
    }
    // QFile::rename refuses to replace an existing target.
    if (!temporary.rename(m_finalPath)) {
        return renameError(temporary.errorString());
    }
    return {};
}

// rename(2) swaps the new file in atomically: there is no moment without a whole file there.
QString OutputStaging::replaceFinal() {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(m_temporaryPath).toStdString(),
                            QFile::encodeName(m_finalPath).toStdString(), error);
    return error ? renameError(QString::fromStdString(error.message())) : QString();
}

QString OutputStaging::renameError(const QString& why) const {
    return QStringLiteral("could not rename \"%1\" to \"%2\": %3")
        .arg(m_temporaryPath, m_finalPath, why);
}

void OutputStaging::discard() {
    QFile::remove(m_temporaryPath);
}

} // namespace Reelprep
