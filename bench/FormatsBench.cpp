// Formats: one 1920x1080, 25 fps, 10 s H.264 + AAC clip converted to every output format of the
// table by ffmpeg, one conversion at a time, with the argument vector CreateArgsList builds for
// it (audio kept, as a user's job). Per format: the CPU seconds ffmpeg needs per second of video,
// its wall time, the bytes it writes per second, and the video's bytes per written pixel and
// frame, the figure the disk guard's estimate is made of. CPU is compared with HuffYUV's within
// each round, so that the machine's drift from one round to the next stays out of the ratio.
// `bench_formats RUNS 4k` converts the 4K HEVC 10-bit camera clip instead.
#include "CameraClip.h"
#include "Figures.h"
#include "FormatJob.h"
#include "WrittenVideo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

namespace {

using CameraClip::FramesPerSecond;
const QString ReferenceFormatId = QStringLiteral("huffyuv");

using Reelprep::Job;
using Reelprep::JobKind;
using Reelprep::OutputFormat;

// One conversion: ffmpeg's CPU time (user + system), its wall time and the file it wrote.
struct Conversion {
    double cpuSeconds = 0;
    double wallSeconds = 0;
    qint64 outputBytes = 0;
    WrittenVideo video;
};

Conversion convert(const Job& job) {
    // Into a new file each time: on ext4 a file that ffmpeg truncates is written out in full as
    // it is closed, which would slow the run down for a reason of the benchmark's own making.
    QFile::remove(job.output);
    const QStringList arguments =
        QStringList{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")} +
        job.arguments;
    const double cpuBefore = CameraClip::childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    if (!CameraClip::runToEnd(QStringLiteral("ffmpeg"), arguments)) {
        qFatal("ffmpeg failed: %s", qPrintable(job.commandLine()));
    }
    const double wallSeconds = double(clock.nsecsElapsed()) / 1e9;
    const double cpuSeconds = CameraClip::childrenCpuSeconds() - cpuBefore;
    // Read now, untimed: formats of one container share an output name, so the next format's
    // conversion replaces this file.
    return {cpuSeconds, wallSeconds, QFileInfo(job.output).size(), writtenVideo(job.output)};
}

// What the rounds measured for one format.
struct FormatFigures {
    QList<double> cpuSeconds;
    QList<double> wallSeconds;
    QList<double> cpuRatios; // to HuffYUV's CPU seconds in the same round
    qint64 outputBytes = 0;
    WrittenVideo video;
};

// One round: every format once, starting at `first` so that no format always runs right after
// the same one. Returns each format's conversion by id.
QHash<QString, Conversion> runRound(const QList<Job>& jobs, qsizetype first, int round) {
    QHash<QString, Conversion> conversions;
    for (qsizetype step = 0; step < jobs.size(); ++step) {
        const Job& job = jobs[(first + step) % jobs.size()];
        const Conversion conversion = convert(job);
        conversions.insert(job.format->id, conversion);
        Figures::out() << "  round " << round << ' ' << job.format->id << ": CPU "
                       << conversion.cpuSeconds << " s, wall " << conversion.wallSeconds << " s"
                       << Qt::endl;
    }
    return conversions;
}

void record(QHash<QString, FormatFigures>& figures, const QHash<QString, Conversion>& round) {
    const double referenceCpu = round.value(ReferenceFormatId).cpuSeconds;
    for (auto conversion = round.begin(); conversion != round.end(); ++conversion) {
        FormatFigures& format = figures[conversion.key()];
        format.cpuSeconds << conversion->cpuSeconds;
        format.wallSeconds << conversion->wallSeconds;
        format.cpuRatios << conversion->cpuSeconds / referenceCpu;
        format.outputBytes = conversion->outputBytes;
        format.video = conversion->video;
    }
}

QString cell(const QString& text, int width) {
    return text.rightJustified(width) + QLatin1Char(' ');
}

QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

void printTable(const QList<Job>& jobs, const QHash<QString, FormatFigures>& figures,
                int clipSeconds) {
    QTextStream& out = Figures::out();
    out << QStringLiteral("format").leftJustified(13) << cell("CPU s/s", 8) << cell("wall s", 7)
        << cell("MB/s", 7) << cell("frame", 9) << cell("B/px-frame", 10) << cell("table", 6)
        << cell("CPU/HuffYUV", 11) << cell("rounds", 14) << Qt::endl;
    for (const Job& job : jobs) {
        const FormatFigures& format = figures.value(job.format->id);
        const double pixelFrames =
            double(format.video.width) * format.video.height * FramesPerSecond * clipSeconds;
        const double tableEstimate = job.format->bytesPerPixel;
        out << job.format->id.leftJustified(13)
            << cell(number(Figures::median(format.cpuSeconds) / clipSeconds, 3), 8)
            << cell(number(Figures::median(format.wallSeconds), 2), 7)
            << cell(number(double(format.outputBytes) / clipSeconds / 1e6, 2), 7)
            << cell(QStringLiteral("%1x%2").arg(format.video.width).arg(format.video.height), 9)
            << cell(number(double(format.video.bytes) / pixelFrames, 3), 10)
            << cell(tableEstimate > 0 ? number(tableEstimate, 2) : QStringLiteral("-"), 6)
            << cell(number(Figures::median(format.cpuRatios), 3), 11)
            << cell(number(Figures::quantile(format.cpuRatios, 0), 3) + QStringLiteral(" .. ") +
                        number(Figures::quantile(format.cpuRatios, 1), 3),
                    14)
            << Qt::endl;
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 3);
    const QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("clip.mp4"));
    // "4k" as the second argument: the 4K HEVC 10-bit camera clip in place of the 1080p H.264.
    const bool camera4K = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("4k");
    const CameraClip::Shape shape = camera4K ? CameraClip::Camera4K : CameraClip::Shape{};
    if (!CameraClip::make(input, shape)) {
        qFatal("could not make the input clip with ffmpeg");
    }
    QList<Job> jobs;
    for (const OutputFormat& format : Reelprep::outputFormats()) {
        jobs << formatJob(format, input);
    }

    QTextStream& out = Figures::out();
    out << "formats: one clip " << shape.width << 'x' << shape.height << ' ' << FramesPerSecond
        << " fps " << shape.seconds << " s "
        << (camera4K ? "HEVC 10-bit with grain (60 Mbit/s)" : "H.264") << " + AAC, " << jobs.size()
        << " formats with audio, one ffmpeg at a time; " << runs
        << " rounds after one warm-up; load average " << Figures::loadAverage() << " at start"
        << Qt::endl;
    convert(jobs.first()); // loads ffmpeg's libraries into the page cache

    QHash<QString, FormatFigures> figures;
    for (int round = 0; round < runs; ++round) {
        record(figures, runRound(jobs, round % jobs.size(), round + 1));
    }
    out << "load average " << Figures::loadAverage() << " at end" << Qt::endl;
    out << "CPU s/s: ffmpeg's CPU seconds per second of video; MB/s: the file's 10^6 bytes per "
           "second of video; B/px-frame: the video's bytes per pixel of each written frame; "
           "table: the disk guard's figure for it; CPU/HuffYUV: median of the rounds' ratios, "
           "rounds: their lowest and highest"
        << Qt::endl;
    printTable(jobs, figures, shape.seconds);
    return 0;
}
