#include "SegmentBudget.h"

#include "OutputFormat.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

constexpr double FullHdPixels = 1920.0 * 1080.0;
constexpr double UhdPixels = 3840.0 * 2160.0;
constexpr qint64 Megabyte = 1024 * 1024;

// How many ffmpeg the memory holds at once; unbounded where it is unknown.
int heldByMemory(const OutputFormat& format, const SegmentBudget::Clip& clip,
                 const SegmentBudget::Run& run) {
    if (run.memoryAvailable < 0) {
        return run.cores;
    }
    const qint64 each = SegmentBudget::segmentBytes(format, clip.width, clip.height);
    return int(double(run.memoryAvailable) * SegmentBudget::MemoryShare / double(each));
}

int automaticAtOnce(const OutputFormat& format, const SegmentBudget::Run& run) {
    const int freeSlots = std::max(1, run.conversionsAtOnce) - run.conversionsRunning - 1;
    // Jobs that wait take the free conversions (and their cores) anyway.
    if (run.jobsWaiting > 0 && run.jobsWaiting >= freeSlots) {
        return 1;
    }
    const int conversions = run.conversionsRunning + 1 + run.jobsWaiting;
    const int cores = run.cores / std::max(1, conversions);
    // Only whole ffmpeg's worth of idle cores: one that shares its cores with another runs no
    // faster, and the join and the segments' starts are extra work (DNxHR and ProRes, which
    // keep 10 of 15 cores busy by themselves, came out slower in segments).
    return std::max(1, cores / std::max(1, format.segmentCores));
}

} // namespace

qint64 SegmentBudget::segmentBytes(const OutputFormat& format, int width, int height) {
    // Between the two sizes measured, and beyond them, in proportion to the pixels.
    const double pixels = double(std::max(1, width)) * double(std::max(1, height));
    const double small = format.segmentMegabytes.fullHd;
    const double large = format.segmentMegabytes.uhd;
    const double megabytes =
        small + (large - small) * (pixels - FullHdPixels) / (UhdPixels - FullHdPixels);
    return qint64(std::max(megabytes, small * pixels / FullHdPixels) * double(Megabyte));
}

SegmentBudget::Cut SegmentBudget::decide(int requested, const OutputFormat& format,
                                         const Clip& clip, const Run& run) {
    if (requested == 1 || !format.intraFrame) {
        return {};
    }
    const int memory = std::max(1, heldByMemory(format, clip, run));
    const auto threadsFor = [&run](int atOnce) {
        return std::max(1, run.cores / std::max(1, atOnce));
    };
    if (requested > 1) {
        const int atOnce = std::min({requested, std::max(1, run.cores), memory});
        return {requested, atOnce, threadsFor(atOnce)};
    }
    // The join copies the picture once more: for HuffYUV's and FFVHuff's large AVI files, cheap
    // to encode, that costs more than the cores save (bench/README.md).
    if (format.inAvi()) {
        return {};
    }
    const int atOnce = std::min(automaticAtOnce(format, run), memory);
    // Twice as many parts as run at once: the parts are handed out as each ends, so no core
    // waits at the end for the slowest one.
    const int longEnough = int(clip.seconds / ShortestSegmentSeconds);
    const int parts = std::min(atOnce * 2, longEnough);
    if (atOnce < 2 || parts < 2) {
        return {};
    }
    return {parts, std::min(atOnce, parts), threadsFor(std::min(atOnce, parts))};
}

qint64 SegmentBudget::availableMemory() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // A file of /proc has no size: it is read whole, never tested for its end.
    for (const QByteArray& read : meminfo.readAll().split('\n')) {
        const QByteArray line = read.simplified();
        if (line.startsWith("MemAvailable:")) {
            const QList<QByteArray> words = line.split(' ');
            bool read = false;
            const qint64 kilobytes = words.value(1).toLongLong(&read);
            return read ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

} // namespace Reelprep
