// Decode once: six 1080p, 10 s H.264 + AAC clips as costly to decode as a camera's, each
// converted to all three outputs (plain, HQ HuffYUV, LQ MPEG-1) with audio and the output checks
// on, by the real reelprep-cli with --decode-once against the same outputs run apart, and against
// a shell script of one hand-written ffmpeg line per file writing its three outputs. Then two
// short 4K HEVC 10-bit clips to plain, DNxHR and ProRes Proxy, as a camera's footage. Each side
// is a whole process timed from outside, all sides in every round, in a turning order.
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
constexpr int Clips4K = 2;
constexpr double Goal4KCpuRatio = 0.90;
// Wall against the script's CPU over the cores: the encoders, not the engine, set the pace.
constexpr double Goal4KCoresRatio = 1.05;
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

// One side of a comparison: a whole process, named as the rounds print it.
struct Side {
    QString name;
    std::function<TimedRun::Cost()> run;
};

// Every side once per round, each leading in turn; the costs of each round, in the sides' order.
QList<QList<TimedRun::Cost>> runRounds(const QList<Side>& sides, int runs) {
    sides.first().run(); // warms the page cache and ffmpeg's libraries
    QList<std::function<TimedRun::Cost()>> timed;
    for (const Side& side : sides) {
        timed << side.run;
    }
    QList<QList<TimedRun::Cost>> rounds;
    for (int run = 0; run < runs; ++run) {
        const QList<TimedRun::Cost> costs = TimedRun::inTurn(timed, run);
        QTextStream& out = Figures::out();
        out << "  round " << run + 1 << ':';
        for (qsizetype side = 0; side < sides.size(); ++side) {
            out << (side == 0 ? " " : ", ") << sides.at(side).name << ' '
                << costs.at(side).wallSeconds << " s (CPU " << costs.at(side).cpuSeconds << " s)";
        }
        out << Qt::endl;
        rounds << costs;
    }
    return rounds;
}

// The median over the rounds of a ratio of two sides' costs.
double medianRatio(const QList<QList<TimedRun::Cost>>& rounds,
                   const std::function<double(const QList<TimedRun::Cost>&)>& ratio) {
    QList<double> ratios;
    for (const QList<TimedRun::Cost>& costs : rounds) {
        ratios << ratio(costs);
    }
    return Figures::median(ratios);
}

// A batch of copies of one clip and the jobs of its outputs as the runner runs them, with the
// script of one hand-written ffmpeg line per file and the options that ask reelprep-cli for the
// same three outputs in the same formats.
struct Batch {
    QStringList inputs;
    QList<Reelprep::Job> jobs;
    QString scriptPath;
    QStringList outputOptions;
};

Batch makeBatch(const QTemporaryDir& folder, const QString& name, int count,
                const CameraClip::Shape& shape, const Reelprep::JobOptions& options) {
    Batch batch;
    batch.inputs = TimedRun::makeInputs(folder, count, shape, name);
    batch.jobs = TimedRun::fittedToInputs(Reelprep::CreateArgsList(batch.inputs, options));
    batch.scriptPath = folder.filePath(name + QStringLiteral("/once.sh"));
    TimedRun::writeScript(batch.scriptPath,
                          scriptFor(batch.jobs, folder.filePath(name + QStringLiteral(".log"))));
    batch.outputOptions = {QStringLiteral("--copy=") + options.formatCopy,
                           QStringLiteral("--hq=") + options.formatHQ,
                           QStringLiteral("--lq=") + options.formatLQ};
    return batch;
}

// The same jobs through reelprep-cli with more options.
Side cliSide(const Batch& batch, const QStringList& more) {
    return {more.join(QLatin1Char(' ')), [&batch, more] {
                return TimedRun::measure(batch.jobs, Cli,
                                         QStringList{"--quiet"} + batch.outputOptions + more +
                                             batch.inputs);
            }};
}

Side scriptSide(const Batch& batch) {
    return {QStringLiteral("script"), [&batch] {
                return TimedRun::measure(batch.jobs, QStringLiteral("sh"), {batch.scriptPath});
            }};
}

// The 1080p batch: the engine's overhead and what one decode saves on three light outputs.
bool measureFullHD(const QTemporaryDir& folder, int runs, int cores) {
    // What decoding once saves is one decode per file: a clip as costly to decode as a
    // camera's, not the clean test picture.
    const Batch batch =
        makeBatch(folder, QStringLiteral("hd"), ClipCount, CameraClip::Shape{.cameraGrain = true},
                  {.generateCopy = true, .generateHQ = true, .generateLQ = true});
    Figures::out() << "decode once: " << ClipCount
                   << " clips 1920x1080 25 fps 10 s H.264 (grain, 12 Mbit/s) + AAC; plain, HQ "
                      "(HuffYUV), LQ with audio, "
                   << batch.jobs.size() << " jobs; " << runs << " rounds after one warm-up; "
                   << cores << " cores" << Qt::endl;
    const QList<QList<TimedRun::Cost>> rounds =
        runRounds({scriptSide(batch), cliSide(batch, {"--jobs", "1"}),
                   cliSide(batch, {"--jobs", "1", "--decode-once"}),
                   cliSide(batch, {"--jobs", "auto", "--decode-once"})},
                  runs);
    enum { Script, Apart, Once, OnceAuto };
    const bool cpuMet = Figures::reportAtMost(
        QStringLiteral("CPU, --decode-once / apart (--jobs 1)"),
        medianRatio(rounds, [](const auto& c) { return c[Once].cpuSeconds / c[Apart].cpuSeconds; }),
        GoalCpuRatio);
    const bool wallMet = Figures::reportAtMost(
        QStringLiteral("wall, --decode-once / apart (--jobs 1)"),
        medianRatio(rounds,
                    [](const auto& c) { return c[Once].wallSeconds / c[Apart].wallSeconds; }),
        GoalWallRatio);
    const bool overheadMet = Figures::reportAtMost(
        QStringLiteral("overhead, --decode-once --jobs 1 / hand-written script wall"),
        medianRatio(rounds,
                    [](const auto& c) { return c[Once].wallSeconds / c[Script].wallSeconds; }),
        GoalOverheadRatio);
    const bool coresMet = Figures::reportAtMost(
        QStringLiteral("cores, --decode-once --jobs auto wall / script CPU bound"),
        medianRatio(rounds,
                    [cores](const auto& c) {
                        return c[OnceAuto].wallSeconds / (c[Script].cpuSeconds / cores);
                    }),
        GoalCoresRatio);
    return cpuMet && wallMet && overheadMet && coresMet;
}

// The 4K batch: camera footage, where decoding and the 10-bit encoders cost the most.
bool measure4K(const QTemporaryDir& folder, int runs, int cores) {
    const CameraClip::Shape shape = CameraClip::Camera4K;
    const Batch batch = makeBatch(folder, QStringLiteral("4k"), Clips4K, shape,
                                  {.generateCopy = true,
                                   .generateHQ = true,
                                   .generateLQ = true,
                                   .formatHQ = QStringLiteral("dnxhr"),
                                   .formatLQ = QStringLiteral("prores-proxy")});
    Figures::out() << "decode once, 4K: " << Clips4K << " clips " << shape.width << 'x'
                   << shape.height << " 25 fps " << shape.seconds
                   << " s HEVC Main10 (grain, B-frames, 60 Mbit/s) + AAC; plain, HQ (DNxHR), LQ "
                      "(ProRes Proxy) with audio, "
                   << batch.jobs.size() << " jobs; " << runs << " rounds after one warm-up; "
                   << cores << " cores" << Qt::endl;
    const QList<QList<TimedRun::Cost>> rounds =
        runRounds({scriptSide(batch), cliSide(batch, {"--jobs", "auto"}),
                   cliSide(batch, {"--jobs", "auto", "--decode-once"})},
                  runs);
    enum { Script, Apart, Once };
    const bool cpuMet = Figures::reportAtMost(
        QStringLiteral("4K CPU, --decode-once / apart"),
        medianRatio(rounds, [](const auto& c) { return c[Once].cpuSeconds / c[Apart].cpuSeconds; }),
        Goal4KCpuRatio);
    const bool coresMet = Figures::reportAtMost(
        QStringLiteral("4K cores, --decode-once --jobs auto wall / script CPU bound"),
        medianRatio(rounds,
                    [cores](const auto& c) {
                        return c[Once].wallSeconds / (c[Script].cpuSeconds / cores);
                    }),
        Goal4KCoresRatio);
    return cpuMet && coresMet;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 3);
    const QTemporaryDir folder;
    const int cores = QThread::idealThreadCount();
    // "4k" as the second argument: the 4K batch alone.
    const bool only4K = argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("4k");
    const bool fullHDMet = only4K || measureFullHD(folder, runs, cores);
    const bool met4K = measure4K(folder, runs, cores);
    return fullHDMet && met4K ? 0 : 1;
}
