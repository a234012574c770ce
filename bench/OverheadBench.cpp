// Overhead and cores: six 1080p, 10 s H.264 + AAC clips, each converted to all three outputs
// with audio and with the output checks on, by the real reelprep-cli (one conversion at a time,
// and --jobs auto) against a shell script that runs the same argument vectors one after another.
// Each side is a whole process timed from outside, and each puts every output on the disk. The
// first ratio shows what the engine adds; the second how close concurrent conversions come to the
// bound the cores set.
#include "Figures.h"
#include "JobListWriter.h"
#include "JobTable.h"
#include "TimedRun.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int ClipCount = 6;
constexpr double GoalOverheadRatio = 1.02;
constexpr double GoalCoresRatio = 1.08;
const QString Cli = QStringLiteral(REELPREP_CLI_PATH);

// How a script puts each output on the disk before the next ffmpeg starts, as the engine does
// before a job is done: the file system's every file (sync -f, the usual way in a script), or
// the output and its folder alone (sync FILE FOLDER: fsync of each, as the engine does).
enum class Flush { FileSystem, OutputAndFolder };

// The same ffmpeg runs as the engine's, one after another; ffmpeg's messages go to a log file
// (as a script user would keep them) and it gets no input, as under the engine.
QString scriptFor(const QList<Reelprep::Job>& jobs, const QString& logPath, Flush flush) {
    QString script = QStringLiteral("set -e\n");
    for (const Reelprep::Job& job : jobs) {
        script += QStringLiteral("ffmpeg");
        for (const QString& argument : job.arguments) {
            script += QLatin1Char(' ') + Reelprep::JobListWriter::shellWord(argument);
        }
        const QString output = Reelprep::JobListWriter::shellWord(job.output);
        script += QStringLiteral(" </dev/null 2>>") + Reelprep::JobListWriter::shellWord(logPath) +
                  (flush == Flush::FileSystem
                       ? QStringLiteral("\nsync -f ") + output
                       : QStringLiteral("\nsync ") + output + QLatin1Char(' ') +
                             Reelprep::JobListWriter::shellWord(QFileInfo(job.output).path())) +
                  QLatin1Char('\n');
    }
    return script;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 15);
    const QTemporaryDir folder;
    const QStringList inputs = TimedRun::makeInputs(folder, ClipCount);
    const Reelprep::JobOptions options{
        .generateCopy = true, .generateHQ = true, .generateLQ = true};
    const QList<Reelprep::Job> jobs = Reelprep::CreateArgsList(inputs, options);
    const QString scriptPath = folder.filePath(QStringLiteral("jobs.sh"));
    const QString ownFlushesPath = folder.filePath(QStringLiteral("own-flushes.sh"));
    const QString logPath = folder.filePath(QStringLiteral("script.log"));
    TimedRun::writeScript(scriptPath, scriptFor(jobs, logPath, Flush::FileSystem));
    TimedRun::writeScript(ownFlushesPath, scriptFor(jobs, logPath, Flush::OutputAndFolder));
    const int cores = QThread::idealThreadCount();

    QTextStream& out = Figures::out();
    out << "overhead and cores: " << ClipCount
        << " clips 1920x1080 25 fps 10 s H.264 + AAC; plain, HQ (HuffYUV), LQ with audio, "
        << jobs.size() << " jobs; " << runs << " rounds after one warm-up; " << cores << " cores"
        << Qt::endl;
    const QStringList cliOptions = {"--quiet", "--copy", "--hq", "--lq"};
    const auto script = [&] {
        return TimedRun::measure(jobs, QStringLiteral("sh"), {scriptPath});
    };
    const auto ownFlushes = [&] {
        return TimedRun::measure(jobs, QStringLiteral("sh"), {ownFlushesPath});
    };
    const auto serial = [&] {
        return TimedRun::measure(jobs, Cli, cliOptions + QStringList{"--jobs", "1"} + inputs);
    };
    const auto concurrent = [&] {
        return TimedRun::measure(jobs, Cli, cliOptions + QStringList{"--jobs", "auto"} + inputs);
    };
    script(); // warms the page cache and ffmpeg's libraries

    QList<double> overheadRatios;
    QList<double> ownFlushesRatios;
    QList<double> coresRatios;
    QList<double> serialCoresRatios;
    QList<double> ownCpuRatios;
    QList<double> extraCpuSeconds;
    QList<double> scriptSeconds;
    QList<double> ownFlushesSeconds;
    QList<double> serialSeconds;
    QList<double> concurrentSeconds;
    for (int run = 0; run < runs; ++run) {
        // The scripts and --jobs 1 run back to back, each first in turn, so all see the same
        // machine; --jobs auto runs before them in half the rounds, after them in the other half.
        const bool scriptsFirst = run % 6 < 3;
        TimedRun::Cost concurrentCost;
        if (!scriptsFirst) {
            concurrentCost = concurrent();
        }
        const QList<TimedRun::Cost> costs = TimedRun::inTurn({script, serial, ownFlushes}, run);
        const TimedRun::Cost& scriptCost = costs.at(0);
        const TimedRun::Cost& serialCost = costs.at(1);
        const TimedRun::Cost& ownFlushesCost = costs.at(2);
        if (scriptsFirst) {
            concurrentCost = concurrent();
        }
        // The script's CPU time is what its ffmpegs need; spread over every core, it is the
        // shortest wall time the batch can have.
        const double bound = scriptCost.cpuSeconds / cores;
        scriptSeconds << scriptCost.wallSeconds;
        ownFlushesSeconds << ownFlushesCost.wallSeconds;
        serialSeconds << serialCost.wallSeconds;
        concurrentSeconds << concurrentCost.wallSeconds;
        overheadRatios << serialCost.wallSeconds / scriptCost.wallSeconds;
        ownFlushesRatios << serialCost.wallSeconds / ownFlushesCost.wallSeconds;
        coresRatios << concurrentCost.wallSeconds / bound;
        serialCoresRatios << serialCost.wallSeconds / bound;
        // Against its own CPU time the ratio shows how well the conversions fill the cores; the
        // CPU beyond the script's is what the checks cost.
        ownCpuRatios << concurrentCost.wallSeconds / (concurrentCost.cpuSeconds / cores);
        extraCpuSeconds << concurrentCost.cpuSeconds - scriptCost.cpuSeconds;
        out << "  round " << run + 1 << ": script " << scriptCost.wallSeconds << " s (CPU "
            << scriptCost.cpuSeconds << " s), script flushing only its own files "
            << ownFlushesCost.wallSeconds << " s, reelprep-cli --jobs 1 " << serialCost.wallSeconds
            << " s (CPU " << serialCost.cpuSeconds << " s), --jobs auto "
            << concurrentCost.wallSeconds << " s (CPU " << concurrentCost.cpuSeconds
            << " s); bound " << bound << " s" << Qt::endl;
    }
    Figures::report(QStringLiteral("shell script"), Figures::median(scriptSeconds), "s");
    Figures::report(QStringLiteral("shell script, sync FILE FOLDER"),
                    Figures::median(ownFlushesSeconds), "s");
    Figures::report(QStringLiteral("reelprep-cli --jobs 1"), Figures::median(serialSeconds), "s");
    Figures::report(QStringLiteral("reelprep-cli --jobs auto"), Figures::median(concurrentSeconds),
                    "s");
    Figures::report(QStringLiteral("--jobs 1 wall time / CPU bound"),
                    Figures::median(serialCoresRatios), {});
    Figures::report(QStringLiteral("--jobs auto wall time / its own CPU seconds / cores"),
                    Figures::median(ownCpuRatios), {});
    Figures::report(QStringLiteral("--jobs auto CPU beyond the script's"),
                    Figures::median(extraCpuSeconds), "s");
    // The spread of the rounds shows how far the machine's noise reaches.
    // Against the script that flushes no more than the engine does.
    Figures::report(QStringLiteral("--jobs 1 / script with sync FILE FOLDER, wall"),
                    Figures::median(ownFlushesRatios), {});
    out << "overhead ratio quartiles: " << Figures::quantile(overheadRatios, 0.25) << " .. "
        << Figures::quantile(overheadRatios, 0.75)
        << "; against sync FILE FOLDER: " << Figures::quantile(ownFlushesRatios, 0.25) << " .. "
        << Figures::quantile(ownFlushesRatios, 0.75)
        << "; cores ratio quartiles: " << Figures::quantile(coresRatios, 0.25) << " .. "
        << Figures::quantile(coresRatios, 0.75) << Qt::endl;
    const bool overheadMet =
        Figures::reportAtMost(QStringLiteral("overhead, --jobs 1 / script wall time"),
                              Figures::median(overheadRatios), GoalOverheadRatio);
    const bool coresMet =
        Figures::reportAtMost(QStringLiteral("cores, --jobs auto wall time / CPU bound"),
                              Figures::median(coresRatios), GoalCoresRatio);
    return overheadMet && coresMet ? 0 : 1;
}
