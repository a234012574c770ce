// Overhead: a 1080p, 10 s H.264 + AAC clip made with ffmpeg's lavfi sources, converted to all
// three outputs with audio, through JobRunner against the same argument vectors run
// back-to-back by a shell script. The ratio of wall times shows what the engine adds.
#include "Figures.h"
#include "JobTable.h"
#include "TimedEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {

constexpr double GoalRatio = 1.02;

// Runs a program to its end; false when it could not start or did not exit with 0.
bool runToEnd(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool makeInput(const QString& path) {
    return runToEnd(QStringLiteral("ffmpeg"),
                    {"-v",       "error",
                     "-f",       "lavfi",
                     "-i",       "testsrc2=size=1920x1080:rate=25:duration=10",
                     "-f",       "lavfi",
                     "-i",       "sine=frequency=440:sample_rate=48000:duration=10",
                     "-ac",      "2",
                     "-c:v",     "libx264",
                     "-preset",  "veryfast",
                     "-pix_fmt", "yuv420p",
                     "-c:a",     "aac",
                     "-b:a",     "192k",
                     "-y",       path});
}

// One word for sh: single quotes, each embedded quote closed, escaped and reopened.
QString shellQuoted(const QString& word) {
    QString escaped = word;
    escaped.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// The same ffmpeg runs as the engine's, one after another; ffmpeg's messages go to a log file
// (as a script user would keep them) and it gets no input, as under the engine.
QString scriptFor(const QList<Reelprep::Job>& jobs, const QString& logPath) {
    QString script = QStringLiteral("set -e\n");
    for (const Reelprep::Job& job : jobs) {
        script += QStringLiteral("ffmpeg");
        for (const QString& argument : job.arguments) {
            script += QLatin1Char(' ') + shellQuoted(argument);
        }
        script += QStringLiteral(" </dev/null 2>>") + shellQuoted(logPath) + QLatin1Char('\n');
    }
    return script;
}

bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

void removeOutputs(const QList<Reelprep::Job>& jobs) {
    for (const Reelprep::Job& job : jobs) {
        QFile::remove(job.output);
    }
}

// Wall and CPU time of one side's run. The CPU time counts this process and every child it has
// waited for (ffmpeg, or sh with its ffmpegs), so both sides are counted alike; the own CPU
// time is this process's alone, which on the engine's side is the engine's own work.
struct Cost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double ownCpuSeconds = 0;
};

double cpuSecondsSoFar(int who) {
    rusage usage{};
    getrusage(who, &usage);
    double seconds = 0;
    for (const timeval& time : {usage.ru_utime, usage.ru_stime}) {
        seconds += double(time.tv_sec) + double(time.tv_usec) / 1e6;
    }
    return seconds;
}

template <typename Work> Cost measure(const QList<Reelprep::Job>& jobs, Work work) {
    removeOutputs(jobs);
    const double ownBefore = cpuSecondsSoFar(RUSAGE_SELF);
    const double childrenBefore = cpuSecondsSoFar(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    work();
    Cost cost;
    cost.wallSeconds = double(clock.nsecsElapsed()) / 1e9;
    cost.ownCpuSeconds = cpuSecondsSoFar(RUSAGE_SELF) - ownBefore;
    cost.cpuSeconds = cost.ownCpuSeconds + cpuSecondsSoFar(RUSAGE_CHILDREN) - childrenBefore;
    return cost;
}

void runScript(const QString& scriptPath) {
    if (!runToEnd(QStringLiteral("sh"), {scriptPath})) {
        qFatal("the script run failed");
    }
}

void runEngine(TimedEngine& engine, const QList<Reelprep::Job>& jobs) {
    const TimedEngine::Run run = engine.run(jobs);
    if (!run.summary.allSucceeded()) {
        qFatal("the engine run failed: %s", qPrintable(run.summary.endMessage()));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 31);
    const QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("clip.mp4"));
    if (!makeInput(input)) {
        qFatal("could not make the input clip with ffmpeg");
    }
    const Reelprep::JobOptions options{
        .generateCopy = true, .generateHQ = true, .generateLQ = true};
    const QList<Reelprep::Job> jobs = Reelprep::CreateArgsList({input}, options);
    const QString scriptPath = folder.filePath(QStringLiteral("jobs.sh"));
    if (!writeFile(scriptPath, scriptFor(jobs, folder.filePath(QStringLiteral("script.log"))))) {
        qFatal("could not write the script");
    }

    QTextStream& out = Figures::out();
    out << "overhead: 1920x1080 25 fps 10 s H.264 + AAC; plain, HQ (HuffYUV), LQ with audio; "
        << runs << " runs after one warm-up" << Qt::endl;
    TimedEngine engine;
    const auto scriptSide = [&] {
        return measure(jobs, [&] { runScript(scriptPath); });
    };
    const auto engineSide = [&] {
        return measure(jobs, [&] { runEngine(engine, jobs); });
    };
    scriptSide(); // warms the page cache and ffmpeg's libraries
    QList<double> wallRatios;
    QList<double> cpuRatios;
    QList<double> engineSeconds;
    QList<double> scriptSeconds;
    QList<double> engineOwnCpuSeconds;
    for (int run = 0; run < runs; ++run) {
        // Alternate the order, so neither side always runs on a machine the other warmed.
        Cost engineCost;
        Cost scriptCost;
        if (run % 2) {
            scriptCost = scriptSide();
            engineCost = engineSide();
        } else {
            engineCost = engineSide();
            scriptCost = scriptSide();
        }
        engineSeconds << engineCost.wallSeconds;
        scriptSeconds << scriptCost.wallSeconds;
        engineOwnCpuSeconds << engineCost.ownCpuSeconds;
        wallRatios << engineCost.wallSeconds / scriptCost.wallSeconds;
        cpuRatios << engineCost.cpuSeconds / scriptCost.cpuSeconds;
        out << "  run " << run + 1 << ": wall engine " << engineCost.wallSeconds << " s, script "
            << scriptCost.wallSeconds << " s; CPU engine " << engineCost.cpuSeconds << " s, script "
            << scriptCost.cpuSeconds << " s; engine's own CPU " << engineCost.ownCpuSeconds << " s"
            << Qt::endl;
    }
    removeOutputs(jobs);
    Figures::report(QStringLiteral("overhead, JobRunner"), Figures::median(engineSeconds), "s");
    Figures::report(QStringLiteral("overhead, shell script"), Figures::median(scriptSeconds), "s");
    Figures::report(QStringLiteral("overhead, CPU time ratio"), Figures::median(cpuRatios), {});
    Figures::report(QStringLiteral("overhead, engine's own CPU time per run"),
                    Figures::median(engineOwnCpuSeconds), "s");
    // The spread of the paired runs shows how far the machine's noise reaches.
    out << "overhead, wall time ratio quartiles: " << Figures::quantile(wallRatios, 0.25) << " .. "
        << Figures::quantile(wallRatios, 0.75) << Qt::endl;
    return Figures::reportAtMost(QStringLiteral("overhead, wall time ratio"),
                                 Figures::median(wallRatios), GoalRatio)
               ? 0
               : 1;
}
