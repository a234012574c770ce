#include "FakeFfmpegOnPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

const QString FakeFfmpeg = QStringLiteral(FAKE_FFMPEG_PATH);

} // namespace

FakeFfmpegOnPath::FakeFfmpegOnPath(const QByteArray& mode) : m_savedPath(qgetenv("PATH")) {
    QByteArray path = QFile::encodeName(m_folder.path());
    if (!mode.isEmpty()) {
        QFile::link(FakeFfmpeg, m_folder.filePath(QStringLiteral("ffmpeg")));
        qputenv("FAKE_FFMPEG_MODE", mode);
        path += ':' + m_savedPath;
    }
    qputenv("PATH", path);
}

FakeFfmpegOnPath::~FakeFfmpegOnPath() {
    qputenv("PATH", m_savedPath);
    qunsetenv("FAKE_FFMPEG_MODE");
}

int runningFakeFfmpegs() {
    const QString fake = QFileInfo(FakeFfmpeg).canonicalFilePath();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    return int(std::count_if(processes.cbegin(), processes.cend(), [&](const QString& process) {
        return QFileInfo(QStringLiteral("/proc/%1/exe").arg(process)).symLinkTarget() == fake;
    }));
}
