// A long 4K clip through each HQ format that codes every frame on its own, in one pass
// (--segments off) and in segments as the scheduler cuts them (--segments auto), timed as the
// whole reelprep-cli process from outside. The limit a conversion cannot beat is the larger of
// the single pass's CPU spread over every core and the time the disk takes to write its output
// once (the single pass's output copied on the same disk and flushed). Usage:
// bench_segments [SECONDS] [FORMAT...], BENCH_SEGMENTS=N in the environment to cut every clip
// into N in place of --segments auto; run it under taskset -c to measure on fewer cores.
#include "CameraClip.h"
#include "Figures.h"
#include "JobTable.h"
#include "OutputFormat.h"
#include "TimedRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sched.h>

using namespace Reelprep;

namespace {

constexpr int DefaultSeconds = 30;

int coresAllowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

QList<Job> hqJob(const QString& clip, const QString& format) {
    JobOptions options;
    options.generateCopy = false;
    options.generateHQ = true;
    options.formatHQ = format;
    return CreateArgsList({clip}, options);
}

// Copies the output beside itself and flushes the copy: what writing it once costs this disk.
double writeOnceSeconds(const QString& output) {
    const QString copy = output + QStringLiteral(".copy");
    const TimedRun::Cost cost = TimedRun::time(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("cp -- \"$1\" \"$2\" && sync -f \"$2\""),
         QStringLiteral("sh"), output, copy});
    QFile::remove(copy);
    return cost.wallSeconds;
}

// The log's line on the segments, or that there were none.
QString howCut(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("no log");
    }
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype at = text.indexOf(QStringLiteral("Written in "));
    return at < 0 ? QStringLiteral("one pass") : text.mid(at, text.indexOf(u'\n', at) - at);
}

bool measureFormat(const QString& clip, const QString& format, int cores, const QString& segments) {
    const QList<Job> jobs = hqJob(clip, format);
    const QString cli = QStringLiteral(REELPREP_CLI_PATH);
    const QStringList common{QStringLiteral("--hq=") + format, QStringLiteral("--overwrite")};
    const TimedRun::Cost single = TimedRun::measure(
        jobs, cli, common + QStringList{QStringLiteral("--segments"), QStringLiteral("off"), clip});
    const qint64 bytes = QFileInfo(jobs.first().output).size();
    const double disk = writeOnceSeconds(jobs.first().output);
    const QString log = jobs.first().output + QStringLiteral(".log");
    const TimedRun::Cost cut =
        TimedRun::measure(jobs, cli,
                          common + QStringList{QStringLiteral("--segments"), segments,
                                               QStringLiteral("--log"), log, clip});
    QFile::remove(jobs.first().output);
    const double limit = std::max(single.cpuSeconds / cores, disk);
    Figures::out() << format << ", --segments " << segments << ": " << howCut(log) << Qt::endl;
    QFile::remove(log);
    Figures::out() << format << ": single " << single.wallSeconds << " s wall, "
                   << single.cpuSeconds << " s CPU; segments " << cut.wallSeconds << " s wall, "
                   << cut.cpuSeconds << " s CPU; output " << double(bytes) / 1e9
                   << " GB, written once in " << disk << " s; limit " << limit << " s" << Qt::endl;
    Figures::report(format + QStringLiteral(" single wall / limit"), single.wallSeconds / limit,
                    {});
    Figures::report(format + QStringLiteral(" segments wall / single wall"),
                    cut.wallSeconds / single.wallSeconds, {});
    const bool wall = cores > 2
                          ? Figures::reportAtMost(format + QStringLiteral(" segments wall / limit"),
                                                  cut.wallSeconds / limit, 1.15)
                          : Figures::reportAtMost(
                                format + QStringLiteral(" segments wall / single wall, 2 cores"),
                                cut.wallSeconds / single.wallSeconds, 1.02);
    const bool cpu = Figures::reportAtMost(format + QStringLiteral(" segments CPU / single CPU"),
                                           cut.cpuSeconds / single.cpuSeconds, 1.05);
    return wall && cpu;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int seconds = Figures::runCount(argc, argv, DefaultSeconds);
    // auto, or a count to cut every clip into.
    const QString segments = qEnvironmentVariable("BENCH_SEGMENTS", "auto");
    QStringList formats = QCoreApplication::arguments().mid(2);
    if (formats.isEmpty()) {
        for (const OutputFormat* format : outputFormatsOf(JobKind::HQ)) {
            if (format->intraFrame) {
                formats << format->id;
            }
        }
    }
    const QTemporaryDir folder(
        QFileInfo(QStringLiteral(REELPREP_BENCH_SCRATCH)).absoluteFilePath() +
        QStringLiteral("/segments-XXXXXX"));
    const QString clip = folder.filePath(QStringLiteral("clip.mp4"));
    CameraClip::Shape shape = CameraClip::Camera4K;
    shape.seconds = seconds;
    shape.cameraGrain = false;
    shape.keyframeEvery = CameraClip::FramesPerSecond;
    if (!CameraClip::make(clip, shape)) {
        qFatal("could not make the clip with ffmpeg");
    }
    const int cores = coresAllowed();
    Figures::out() << "Segments: 3840x2160 25 fps " << seconds
                   << " s HEVC Main10, a keyframe a second, with stereo AAC, one job at a time on "
                   << cores << " cores; load average " << Figures::loadAverage() << " at start"
                   << Qt::endl;
    bool met = true;
    for (const QString& format : formats) {
        met = measureFormat(clip, format, cores, segments) && met;
    }
    return met ? 0 : 1;
}
