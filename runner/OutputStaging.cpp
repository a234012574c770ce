#include "OutputStaging.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace Reelprep {

namespace {

// "dir/clip.avi" -> "dir/clip.reelprep-partial.avi", or "-2", "-3"... for the later choices.
QString temporaryName(const QString& finalPath, int choice) {
    const QFileInfo info(finalPath);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString extension =
        info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString number = choice == 1 ? QString() : QStringLiteral("-%1").arg(choice);
    return stem + QStringLiteral(".reelprep-partial") + number + extension;
}

} // namespace

OutputStaging::OutputStaging(QString finalPath)
    : m_finalPath(std::move(finalPath)), m_temporaryPath(temporaryName(m_finalPath, 1)) {}

// Created with O_EXCL, which also refuses a link of that name: the name is ours alone from the
// moment of the call, not only from the moment ffmpeg opens it.
QString OutputStaging::reserve() {
    for (int choice = 1;; ++choice) {
        m_temporaryPath = temporaryName(m_finalPath, choice);
        QFile file(m_temporaryPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_reserved = true;
            return {};
        }
        if (!QFileInfo::exists(m_temporaryPath) && !QFileInfo(m_temporaryPath).isSymLink()) {
            return QStringLiteral("cannot create \"%1\": %2")
                .arg(m_temporaryPath, file.errorString());
        }
    }
}

QString OutputStaging::commit(bool replaceExisting) {
    QFile temporary(m_temporaryPath);
    if (!temporary.exists() || temporary.size() == 0) {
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
    if (m_reserved) {
        QFile::remove(m_temporaryPath);
    }
}

} // namespace Reelprep
