#include "ProcessVitals.h"

#include <QDir>
#include <QFile>

namespace ProcessVitals {

qint64 statusNumber(const QString& processFolder, const QByteArray& name) {
    QFile status(processFolder + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray prefix = name + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

Sample of(qint64 pid) {
    const QString folder = QStringLiteral("/proc/%1").arg(pid);
    const QDir descriptors(folder + QStringLiteral("/fd"), {}, QDir::NoSort,
                           QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return {.descriptors = int(descriptors.count()),
            .threads = int(statusNumber(folder, "Threads")),
            .residentKiB = statusNumber(folder, "VmRSS")};
}

} // namespace ProcessVitals
