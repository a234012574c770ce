#include "ResidentMemory.h"

#include "ProcessVitals.h"

#include <QFile>

namespace ResidentMemory {

qint64 currentKiB() {
    return ProcessVitals::statusNumber(QStringLiteral("/proc/self"), "VmRSS");
}

qint64 peakKiB() {
    return ProcessVitals::statusNumber(QStringLiteral("/proc/self"), "VmHWM");
}

bool resetPeak() {
    // "5" resets the peak resident size (VmHWM) to the current one.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

} // namespace ResidentMemory
