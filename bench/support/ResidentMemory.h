#pragma once

#include <QtGlobal>

// This process's resident memory as Linux reports it in /proc/self. Used by the benchmarks to
// measure how much a piece of work adds at its peak; any thread.
namespace ResidentMemory {

// Resident set size now, in KiB; 0 when it cannot be read.
qint64 currentKiB();
// The highest resident set size since start or since resetPeak(), in KiB; 0 when unreadable.
qint64 peakKiB();
// Lowers the recorded peak to the current size, so peakKiB() covers only what follows.
// Returns false when the kernel refuses (then peakKiB() still counts from process start).
bool resetPeak();

} // namespace ResidentMemory
