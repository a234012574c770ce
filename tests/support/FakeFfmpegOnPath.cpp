#include "FakeFfmpegOnPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <unistd.h>

namespace {

const QString FakeFfmpeg = QStringLiteral(FAKE_FFMPEG_PATH);

// The fourth field of /proc/PID/stat; the name before it, in parentheses, may hold spaces.
pid_t parentOf(const QString& process) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields.at(1).toInt()) : -1;
}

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
        return QFileInfo(QStringLiteral("/proc/%1/exe").arg(process)).symLinkTarget() == fake &&
               parentOf(process) == ::getpid();
    }));
}
