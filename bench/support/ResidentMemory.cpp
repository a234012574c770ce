#include "ResidentMemory.h"

#include <QFile>

namespace ResidentMemory {

namespace {

// A "Name:   1234 kB" line of /proc/self/status.
qint64 statusKiB(const QByteArray& name) {
    QFile status(QStringLiteral("/proc/self/status"));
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

} // namespace

qint64 currentKiB() {
    return statusKiB("VmRSS");
}

qint64 peakKiB() {
    return statusKiB("VmHWM");
}

bool resetPeak() {
    // "5" resets the peak resident size (VmHWM) to the current one.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace ResidentMemory
