#include "SegmentBudget.h"

#include "OutputFormat.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace Reelprep {

namespace {

constexpr double FullHdPixels = 1920.0 * 1080.0;
constexpr double UhdPixels = 3840.0 * 2160.0;
constexpr qint64 Megabyte = qint64(1024) * 1024;
// The machine OutputFormat::segmentCores and the default threads' memory were measured on.
constexpr double MeasuredCores = 15.0;
// A single pass that leaves fewer idle than this share of the cores runs about as fast as
// segments, which cost their starts and the join besides.
constexpr double IdleShareWorthCutting = 0.15;

// The share of one ffmpeg's work that does not spread over threads, from the cores it keeps
// busy on the machine measured (Amdahl's law).
double serialShare(const OutputFormat& format) {
    const double busy = std::clamp(format.segmentCores, 1.0, MeasuredCores);
    return (MeasuredCores / busy - 1.0) / (MeasuredCores - 1.0);
}

// The cores one ffmpeg of `format` keeps busy with `threads` of them.
double coresKeptBusy(const OutputFormat& format, double threads) {
    const double serial = serialShare(format);
    return 1.0 / (serial + (1.0 - serial) / std::max(1.0, threads));
}

// Between `one` (one thread) and `all` (the default threads of the machine measured), by the
// threads given.
double byThreads(double one, double all, int threads) {
    const double share = std::clamp((threads - 1.0) / (MeasuredCores - 1.0), 0.0, 1.0);
    return one + (all - one) * share;
}

// How many ffmpeg the memory holds at once; unbounded where it is unknown.
int heldByMemory(const OutputFormat& format, const SegmentBudget::Clip& clip,
                 const SegmentBudget::Run& run) {
    if (run.memoryAvailable < 0) {
        return run.cores;
    }
    const qint64 each =
        SegmentBudget::segmentBytes(format, clip.width, clip.height, format.segmentThreads);
    return int(double(run.memoryAvailable) * SegmentBudget::MemoryShare / double(each));
}

// The cores this job may take: the machine's, shared with the other conversions of the run.
int coresForThisJob(const SegmentBudget::Run& run) {
    const int conversions = run.conversionsRunning + 1 + run.jobsWaiting;
    return std::max(1, run.cores / std::max(1, conversions));
}

// As many segments as fill the cores, each with its format's threads.
int segmentsFillingCores(const OutputFormat& format, int cores) {
    return std::max(1, int(std::lround(cores / coresKeptBusy(format, format.segmentThreads))));
}

int automaticAtOnce(const OutputFormat& format, const SegmentBudget::Run& run) {
    const int freeSlots = std::max(1, run.conversionsAtOnce) - run.conversionsRunning - 1;
    // Jobs that wait take the free conversions (and their cores) anyway.
    if (run.jobsWaiting > 0 && run.jobsWaiting >= freeSlots) {
        return 1;
    }
    const int cores = coresForThisJob(run);
    const double idle = cores - coresKeptBusy(format, cores);
    if (idle < std::max(1.0, IdleShareWorthCutting * cores)) {
        return 1;
    }
    return segmentsFillingCores(format, cores);
}

} // namespace

qint64 SegmentBudget::segmentBytes(const OutputFormat& format, int width, int height, int threads) {
    const OutputFormat::SegmentMemory& memory = format.segmentMegabytes;
    const double small = byThreads(memory.fullHdOneThread, memory.fullHd, threads);
    const double large = byThreads(memory.uhdOneThread, memory.uhd, threads);
    // Between the two sizes measured, and beyond them, in proportion to the pixels.
    const double pixels = double(std::max(1, width)) * double(std::max(1, height));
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
    if (requested > 1) {
        const int atOnce =
            std::min({requested, segmentsFillingCores(format, coresForThisJob(run)), memory});
        return {requested, std::max(1, atOnce), format.segmentThreads};
    }
    // Parts on the disk are written there once more by the join: for HuffYUV's and FFVHuff's
    // large AVI files, cheap to encode, that costs more than the cores save (bench/README.md).
    if (!format.cutAutomatically || (format.inAvi() && !run.partsInMemory)) {
        return {};
    }
    const int atOnce = std::min(automaticAtOnce(format, run), memory);
    const int longEnough = int(clip.seconds / ShortestSegmentSeconds);
    const int parts = std::min(atOnce * std::max(1, format.segmentWaves), longEnough);
    if (atOnce < 2 || parts < 2) {
        return {};
    }
    return {parts, std::min(atOnce, parts), format.segmentThreads};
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
