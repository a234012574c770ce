// A long 4K clip through each HQ format that codes every frame on its own, in one pass
// (--segments off) and in segments as the scheduler cuts them (--segments auto), timed as the
// whole reelprep-cli process from outside. The limit a conversion cannot beat is the larger of
// the single pass's CPU spread over every core and the time the disk takes to write its output
// once (the single pass's output copied on the same disk and flushed). Usage:
// bench_segments [SECONDS] [FORMAT...], BENCH_SEGMENTS=N in the environment to cut every clip
// into N in place of --segments auto, BENCH_ROUNDS=N for the medians of N rounds; run it under
// taskset -c to measure on fewer cores.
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

struct Round {
    TimedRun::Cost single;
    TimedRun::Cost cut;
    double limit = 0.0;
};

// One round: the single pass and the segments, `cutFirst` saying which goes first.
Round measureRound(const QString& clip, const QString& format, int cores, const QString& segments,
                   bool cutFirst) {
    const QList<Job> jobs = hqJob(clip, format);
    const QString cli = QStringLiteral(REELPREP_CLI_PATH);
    const QStringList common{QStringLiteral("--hq=") + format, QStringLiteral("--overwrite")};
    const QString log = jobs.first().output + QStringLiteral(".log");
    const auto single = [&] {
        return TimedRun::measure(
            jobs, cli,
            common + QStringList{QStringLiteral("--segments"), QStringLiteral("off"), clip});
    };
    const auto cut = [&] {
        return TimedRun::measure(jobs, cli,
                                 common + QStringList{QStringLiteral("--segments"), segments,
                                                      QStringLiteral("--log"), log, clip});
    };
    Round round;
    if (cutFirst) {
        round.cut = cut();
        Figures::out() << format << ", --segments " << segments << ": " << howCut(log) << Qt::endl;
    }
    round.single = single();
    const qint64 bytes = QFileInfo(jobs.first().output).size();
    const double disk = writeOnceSeconds(jobs.first().output);
    if (!cutFirst) {
        round.cut = cut();
        Figures::out() << format << ", --segments " << segments << ": " << howCut(log) << Qt::endl;
    }
    QFile::remove(jobs.first().output);
    QFile::remove(log);
    round.limit = std::max(round.single.cpuSeconds / cores, disk);
    Figures::out() << format << ": single " << round.single.wallSeconds << " s wall, "
                   << round.single.cpuSeconds << " s CPU; segments " << round.cut.wallSeconds
                   << " s wall, " << round.cut.cpuSeconds << " s CPU; output "
                   << double(bytes) / 1e9 << " GB, written once in " << disk << " s; limit "
                   << round.limit << " s; load " << Figures::loadAverage() << Qt::endl;
    return round;
}

// The rounds' medians of each ratio against the goals.
bool measureFormat(const QString& clip, const QString& format, int cores, const QString& segments,
                   int rounds) {
    QList<double> singleOverLimit;
    QList<double> cutOverSingle;
    QList<double> cutOverLimit;
    QList<double> cpu;
    for (int round = 0; round < rounds; ++round) {
        const Round measured = measureRound(clip, format, cores, segments, round % 2 == 1);
        singleOverLimit << measured.single.wallSeconds / measured.limit;
        cutOverSingle << measured.cut.wallSeconds / measured.single.wallSeconds;
        cutOverLimit << measured.cut.wallSeconds / measured.limit;
        cpu << measured.cut.cpuSeconds / measured.single.cpuSeconds;
    }
    Figures::report(format + QStringLiteral(" single wall / limit"),
                    Figures::median(singleOverLimit), {});
    Figures::report(format + QStringLiteral(" segments wall / single wall"),
                    Figures::median(cutOverSingle), {});
    const bool wall = cores > 2
                          ? Figures::reportAtMost(format + QStringLiteral(" segments wall / limit"),
                                                  Figures::median(cutOverLimit), 1.15)
                          : Figures::reportAtMost(
                                format + QStringLiteral(" segments wall / single wall, 2 cores"),
                                Figures::median(cutOverSingle), 1.02);
    const bool cpuMet = Figures::reportAtMost(format + QStringLiteral(" segments CPU / single CPU"),
                                              Figures::median(cpu), 1.05);
    return wall && cpuMet;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int seconds = Figures::runCount(argc, argv, DefaultSeconds);
    // auto, or a count to cut every clip into.
    const QString segments = qEnvironmentVariable("BENCH_SEGMENTS", "auto");
    // Rounds of both sides, each first in turn: the figures are their medians.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("BENCH_ROUNDS"));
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
        met = measureFormat(clip, format, cores, segments, rounds) && met;
    }
    return met ? 0 : 1;
}
