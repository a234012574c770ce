// Decode once: six 1080p, 10 s H.264 + AAC clips as costly to decode as a camera's, each
// converted to all three outputs (plain, HQ HuffYUV, LQ MPEG-1) with audio and the output checks
// on, by the real reelprep-cli with --decode-once against the same outputs run apart, and against
// a shell script of one hand-written ffmpeg line per file writing its three outputs. Each side is
// a whole process timed from outside, all sides in every round, in a turning order.
#include "Figures.h"
#include "JobListWriter.h"
#include "JobTable.h"
#include "TimedRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

namespace {

constexpr int ClipCount = 6;
constexpr double GoalCpuRatio = 0.70;
constexpr double GoalWallRatio = 0.75;
constexpr double GoalOverheadRatio = 1.02;
constexpr double GoalCoresRatio = 1.08;
const QString Cli = QStringLiteral(REELPREP_CLI_PATH);

// One ffmpeg line per file, as a user would write it: the input once, then each job's own
// options and output.
QString scriptFor(const QList<Reelprep::Job>& jobs, const QString& logPath) {
    QString script = QStringLiteral("set -e\n");
    for (qsizetype first = 0; first < jobs.size();) {
        const qsizetype count = Reelprep::sameInputJobs(jobs, first);
        script +=
            QStringLiteral("ffmpeg -i ") + Reelprep::JobListWriter::shellWord(jobs.at(first).input);
        for (qsizetype index = first; index < first + count; ++index) {
            for (const QString& argument : jobs.at(index).arguments.mid(2)) {
                script += QLatin1Char(' ') + Reelprep::JobListWriter::shellWord(argument);
            }
        }
        script += QStringLiteral(" </dev/null 2>>") + Reelprep::JobListWriter::shellWord(logPath) +
                  QLatin1Char('\n');
        first += count;
    }
    return script;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 3);
    const QTemporaryDir folder;
    // What decoding once saves is one decode per file: a clip as costly to decode as a
    // camera's, not the clean test picture.
    const QStringList inputs =
        TimedRun::makeInputs(folder, ClipCount, CameraClip::Shape{.cameraGrain = true});
    const Reelprep::JobOptions options{
        .generateCopy = true, .generateHQ = true, .generateLQ = true};
    const QList<Reelprep::Job> jobs = Reelprep::CreateArgsList(inputs, options);
    const QString scriptPath = folder.filePath(QStringLiteral("once.sh"));
    TimedRun::writeScript(scriptPath,
                          scriptFor(jobs, folder.filePath(QStringLiteral("script.log"))));
    const int cores = QThread::idealThreadCount();
    QTextStream& out = Figures::out();
    out << "decode once: " << ClipCount
        << " clips 1920x1080 25 fps 10 s H.264 (grain, 12 Mbit/s) + AAC; plain, HQ (HuffYUV), LQ "
           "with audio, "
        << jobs.size() << " jobs; " << runs << " rounds after one warm-up; " << cores << " cores"
        << Qt::endl;

    const QStringList cliOptions = {"--quiet", "--copy", "--hq", "--lq"};
    const auto cli = [&](const QStringList& more) {
        return TimedRun::measure(jobs, Cli, cliOptions + more + inputs);
    };
    const QList<std::function<TimedRun::Cost()>> sides = {
        [&] {
            return cli({"--jobs", "1"});
        },
        [&] {
            return cli({"--jobs", "1", "--decode-once"});
        },
        [&] { return TimedRun::measure(jobs, QStringLiteral("sh"), {scriptPath}); },
        [&] {
            return cli({"--jobs", "auto", "--decode-once"});
        },
    };
    sides.at(2)(); // warms the page cache and ffmpeg's libraries

    QList<double> cpuRatios;
    QList<double> wallRatios;
    QList<double> overheadRatios;
    QList<double> coresRatios;
    for (int run = 0; run < runs; ++run) {
        const QList<TimedRun::Cost> costs = TimedRun::inTurn(sides, run);
        const TimedRun::Cost& apart = costs.at(0);
        const TimedRun::Cost& once = costs.at(1);
        const TimedRun::Cost& script = costs.at(2);
        const TimedRun::Cost& onceAuto = costs.at(3);
        cpuRatios << once.cpuSeconds / apart.cpuSeconds;
        wallRatios << once.wallSeconds / apart.wallSeconds;
        overheadRatios << once.wallSeconds / script.wallSeconds;
        coresRatios << onceAuto.wallSeconds / (script.cpuSeconds / cores);
        out << "  round " << run + 1 << ": apart " << apart.wallSeconds << " s (CPU "
            << apart.cpuSeconds << " s), --decode-once " << once.wallSeconds << " s (CPU "
            << once.cpuSeconds << " s), script " << script.wallSeconds << " s (CPU "
            << script.cpuSeconds << " s), --decode-once --jobs auto " << onceAuto.wallSeconds
            << " s (CPU " << onceAuto.cpuSeconds << " s)" << Qt::endl;
    }
    const bool cpuMet =
        Figures::reportAtMost(QStringLiteral("CPU, --decode-once / apart (--jobs 1)"),
                              Figures::median(cpuRatios), GoalCpuRatio);
    const bool wallMet =
        Figures::reportAtMost(QStringLiteral("wall, --decode-once / apart (--jobs 1)"),
                              Figures::median(wallRatios), GoalWallRatio);
    const bool overheadMet = Figures::reportAtMost(
        QStringLiteral("overhead, --decode-once --jobs 1 / hand-written script wall"),
        Figures::median(overheadRatios), GoalOverheadRatio);
    const bool coresMet = Figures::reportAtMost(
        QStringLiteral("cores, --decode-once --jobs auto wall / script CPU bound"),
        Figures::median(coresRatios), GoalCoresRatio);
    return cpuMet && wallMet && overheadMet && coresMet ? 0 : 1;
}
