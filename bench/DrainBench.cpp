// Drain: the fake ffmpeg writes 200,000 lines of about 80 characters (half ending in a bare CR,
// half in LF) as fast as it can. Through JobRunner (no window; the log is counted, not kept)
// against a bare reader that does nothing but read the same pipe to its end. Also the peak
// resident memory the runs add to this process.
#include "BareReader.h"
#include "Figures.h"
#include "ResidentMemory.h"
#include "TimedEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int LineCount = 200000;
constexpr double GoalRatio = 0.5;

BareReader::Run readBare(const QString& output) {
    return BareReader::drain(FAKE_FFMPEG_PATH, {"-i", "flood.mp4", output.toLocal8Bit()});
}

Reelprep::Job floodJob(const QString& output) {
    Reelprep::Job job;
    job.input = QStringLiteral("flood.mp4");
    job.output = output;
    job.arguments = {QStringLiteral("-i"), job.input, output};
    return job;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 7);
    const QTemporaryDir folder;
    const QString engineOutput = folder.filePath(QStringLiteral("engine.avi"));
    const QString bareOutput = folder.filePath(QStringLiteral("bare.avi"));
    qputenv("FAKE_FFMPEG_MODE", "flood");
    qputenv("FAKE_FFMPEG_LINES", QByteArray::number(LineCount));

    Reelprep::RunSettings settings;
    settings.ffmpegProgram = QStringLiteral(FAKE_FFMPEG_PATH);
    // No ffprobe checks: they would fail the fake's output, and the bare reader makes none.
    settings.ffprobeProgram.clear();
    TimedEngine engine;
    const QList<Reelprep::Job> jobs = {floodJob(engineOutput)};

    QTextStream& out = Figures::out();
    out << "drain: " << LineCount << " lines of ~80 characters, " << runs << " runs" << Qt::endl;
    const qint64 baseKiB = ResidentMemory::currentKiB();
    ResidentMemory::resetPeak();
    QList<double> engineSeconds;
    QList<double> bareSeconds;
    QList<double> ratios;
    qint64 bytes = 0;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(engineOutput);
        QFile::remove(bareOutput);
        // Alternate the order, so neither side always runs on a machine the other warmed.
        BareReader::Run bare;
        if (run % 2) {
            bare = readBare(bareOutput);
        }
        const TimedEngine::Run engineRun = engine.run(jobs, settings);
        if (run % 2 == 0) {
            bare = readBare(bareOutput);
        }
        if (!engineRun.summary.allSucceeded()) {
            qFatal("the flood job did not succeed: %s", qPrintable(engineRun.summary.endMessage()));
        }
        engineSeconds << engineRun.seconds;
        bareSeconds << bare.seconds;
        // Both drained the same bytes, so the ratio of throughputs is the inverse of the times.
        ratios << bare.seconds / engineRun.seconds;
        bytes = bare.bytes;
        out << "  run " << run + 1 << ": bare reader " << bare.seconds << " s, JobRunner "
            << engineRun.seconds << " s" << Qt::endl;
    }
    const qint64 peakIncreaseKiB = ResidentMemory::peakKiB() - baseKiB;

    const double megabytes = double(bytes) / 1e6;
    Figures::report(QStringLiteral("drain, bare reader"), megabytes / Figures::median(bareSeconds),
                    "MB/s");
    Figures::report(QStringLiteral("drain, JobRunner"), megabytes / Figures::median(engineSeconds),
                    "MB/s");
    const bool ratioMet = Figures::reportAtLeast(QStringLiteral("drain, throughput ratio"),
                                                 Figures::median(ratios), GoalRatio);
    Figures::report(QStringLiteral("drain, peak resident memory increase"),
                    double(peakIncreaseKiB) / 1024, "MiB");
    return ratioMet ? 0 : 1;
}
