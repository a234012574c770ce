// Verify every frame: three 1080p 5 s H.264 + AAC clips with a camera's grain, each to HQ FFV1
// (lossless: decoded and its frames compared with the source's) and LQ MPEG-1 (lossy: decoded
// only), audio kept, by the real reelprep-cli with and without --verify=frames, apart and with
// --decode-once, against a script that decodes each output once and one that decodes each
// source once. Each side is a whole process timed from outside, all sides in every round, in a
// turning order.
#include "Figures.h"
#include "JobListWriter.h"
#include "JobTable.h"
#include "TimedRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

constexpr int ClipCount = 3;
constexpr int ClipSeconds = 5;
// The thorough check costs at most one decode of each output, and one of the source for each
// lossless output where the source is not hashed by the ffmpeg that reads it anyway.
constexpr double GoalExtraCpuRatio = 1.0;
const QString Cli = QStringLiteral(REELPREP_CLI_PATH);

// One decoding ffmpeg line per file, as the brief's check runs it.
QString decodeScript(const QStringList& files, const QString& map) {
    QString script = QStringLiteral("set -e\n");
    for (const QString& file : files) {
        script += QStringLiteral("ffmpeg -nostdin -v error -i %1 -map %2 -f null -\n")
                      .arg(Reelprep::JobListWriter::shellWord(file), map);
    }
    return script;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 3);
    const QTemporaryDir folder;
    const QStringList inputs = TimedRun::makeInputs(
        folder, ClipCount, CameraClip::Shape{.seconds = ClipSeconds, .cameraGrain = true});
    const Reelprep::JobOptions options{.generateCopy = false,
                                       .generateHQ = true,
                                       .generateLQ = true,
                                       .formatHQ = QStringLiteral("ffv1")};
    const QList<Reelprep::Job> jobs = Reelprep::CreateArgsList(inputs, options);

    const QStringList cliOptions = {"--quiet", "--jobs", "1", "--hq=ffv1", "--lq"};
    const auto cli = [&](const QStringList& more) {
        return TimedRun::measure(jobs, Cli, cliOptions + more + inputs);
    };
    // The outputs the decoding script reads are copies, kept while the other sides remove theirs.
    cli({});
    QStringList outputs;
    for (const Reelprep::Job& job : jobs) {
        outputs << folder.filePath(QStringLiteral("decoded-") + QFileInfo(job.output).fileName());
        QFile::copy(job.output, outputs.last());
    }
    const QString outputScript = folder.filePath(QStringLiteral("outputs.sh"));
    TimedRun::writeScript(outputScript, decodeScript(outputs, QStringLiteral("0")));
    const QString sourceScript = folder.filePath(QStringLiteral("sources.sh"));
    TimedRun::writeScript(sourceScript, decodeScript(inputs, QStringLiteral("0:v:0")));

    QTextStream& out = Figures::out();
    out << "verify every frame: " << ClipCount << " clips 1920x1080 25 fps " << ClipSeconds
        << " s H.264 (grain, 12 Mbit/s) + AAC; HQ (FFV1), LQ (MPEG-1) with audio, " << jobs.size()
        << " jobs, --jobs 1; " << runs << " rounds after one warm-up" << Qt::endl;

    const QList<std::function<TimedRun::Cost()>> sides = {
        [&] { return cli({}); },
        [&] { return cli({"--verify=frames"}); },
        [&] { return cli({"--decode-once"}); },
        [&] {
            return cli({"--decode-once", "--verify=frames"});
        },
        [&] { return TimedRun::time(QStringLiteral("sh"), {outputScript}); },
        [&] { return TimedRun::time(QStringLiteral("sh"), {sourceScript}); },
    };
    QList<double> apartCpu;
    QList<double> onceCpu;
    QList<double> apartWall;
    QList<double> onceWall;
    for (int run = 0; run < runs; ++run) {
        const QList<TimedRun::Cost> costs = TimedRun::inTurn(sides, run);
        const TimedRun::Cost& apart = costs.at(0);
        const TimedRun::Cost& apartVerified = costs.at(1);
        const TimedRun::Cost& once = costs.at(2);
        const TimedRun::Cost& onceVerified = costs.at(3);
        const TimedRun::Cost& outputDecodes = costs.at(4);
        const TimedRun::Cost& sourceDecodes = costs.at(5);
        // One source decode per lossless output: here, one per clip.
        apartCpu << (apartVerified.cpuSeconds - apart.cpuSeconds) /
                        (outputDecodes.cpuSeconds + sourceDecodes.cpuSeconds);
        onceCpu << (onceVerified.cpuSeconds - once.cpuSeconds) / outputDecodes.cpuSeconds;
        apartWall << apartVerified.wallSeconds / apart.wallSeconds;
        onceWall << onceVerified.wallSeconds / once.wallSeconds;
        out << "  round " << run + 1 << ": apart " << apart.wallSeconds << " s (CPU "
            << apart.cpuSeconds << " s), verified " << apartVerified.wallSeconds << " s (CPU "
            << apartVerified.cpuSeconds << " s); --decode-once " << once.wallSeconds << " s (CPU "
            << once.cpuSeconds << " s), verified " << onceVerified.wallSeconds << " s (CPU "
            << onceVerified.cpuSeconds << " s); decode of each output " << outputDecodes.wallSeconds
            << " s (CPU " << outputDecodes.cpuSeconds << " s), of each source "
            << sourceDecodes.wallSeconds << " s (CPU " << sourceDecodes.cpuSeconds << " s)"
            << Qt::endl;
    }
    const bool apartMet = Figures::reportAtMost(
        QStringLiteral("extra CPU of --verify=frames / (decode of each output + of each source)"),
        Figures::median(apartCpu), GoalExtraCpuRatio);
    const bool onceMet = Figures::reportAtMost(
        QStringLiteral("extra CPU of --verify=frames with --decode-once / decode of each output"),
        Figures::median(onceCpu), GoalExtraCpuRatio);
    Figures::report(QStringLiteral("wall, verified / not, apart"), Figures::median(apartWall), {});
    Figures::report(QStringLiteral("wall, verified / not, --decode-once"),
                    Figures::median(onceWall), {});
    return apartMet && onceMet ? 0 : 1;
}
