// The camera's proxies: a card of recordings, each with the small proxy its camera recorded
// beside it (as GoPro's .LRV), prepared by the real engine with "Camera's proxy" (the proxies
// copied into .mov without encoding), against making the proxies (ProRes Proxy, what is made
// where the camera recorded none), against a shell script of the same ffmpeg copies two at a
// time (what the copies cost without the engine's probes and checks), and against a plain cp of
// the proxy files. The sides run in turn every round; the figures are their wall times and the
// ratios within each round.
// Goal: the camera's proxies come in the time it takes to copy them (at most 1.5 times cp's
// wall time, which a run of the engine's own start and probes fits in), and far below making
// them.
#include "CameraClip.h"
#include "Figures.h"
#include "InputFile.h"
#include "JobListWriter.h"
#include "JobTable.h"
#include "RunDefaults.h"
#include "TimedEngine.h"
#include "TimedRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using Reelprep::InputFile;
using Reelprep::Job;
using Reelprep::JobOptions;

constexpr int Recordings = 4;
// Long enough that the files, not the programs' start, take the time.
constexpr int RecordingSeconds = 60;
// GoPro's LRV: 854x480 H.264 at the clip's rate, its grain at about 2.4 Mbit/s.
constexpr int ProxyWidth = 854;
constexpr int ProxyHeight = 480;

// The card: each clip with its proxy beside it.
QList<InputFile> makeCard(const QTemporaryDir& folder, const CameraClip::Shape& shape) {
    const QString first = folder.filePath(QStringLiteral("GX010001.MP4"));
    const QString firstProxy = folder.filePath(QStringLiteral("GL010001.LRV"));
    // Made as .mp4, which tells ffmpeg the container, and named as the camera names it.
    const QString madeProxy = folder.filePath(QStringLiteral("proxy.mp4"));
    CameraClip::Shape proxyShape = shape;
    proxyShape.width = ProxyWidth;
    proxyShape.height = ProxyHeight;
    proxyShape.cameraGrain = true;
    if (!CameraClip::make(first, shape) || !CameraClip::make(madeProxy, proxyShape) ||
        !QFile::rename(madeProxy, firstProxy)) {
        qFatal("could not make the card's clips with ffmpeg");
    }
    QList<InputFile> card;
    for (int index = 1; index <= Recordings; ++index) {
        const QString number = QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
        InputFile clip(folder.filePath(QStringLiteral("GX01%1.MP4").arg(number)));
        const QString proxy = folder.filePath(QStringLiteral("GL01%1.LRV").arg(number));
        if (index > 1 && (!QFile::copy(first, clip.path) || !QFile::copy(firstProxy, proxy))) {
            qFatal("could not copy the card's clips");
        }
        clip.cameraProxies = {proxy};
        card << clip;
    }
    return card;
}

QList<Job> proxyJobs(const QList<InputFile>& card, const QString& format, const QString& out) {
    JobOptions options;
    options.generateCopy = false;
    options.generateHQ = false;
    options.generateLQ = true;
    options.formatLQ = format;
    options.outputDirectory = out;
    options.subDirectoryNameLQ = QStringLiteral("Proxy");
    options.proxyNamedAsClip = true;
    return Reelprep::CreateArgsList(card, options);
}

// The engine's run of the jobs into a folder emptied first.
TimedRun::Cost engineSide(TimedEngine& engine, const QList<Job>& jobs, const QString& out) {
    QDir(out).removeRecursively();
    // As the front ends run: the probe helper answers for every file.
    Reelprep::RunSettings settings = Reelprep::RunDefaults::settings();
    settings.conversionsAtOnce = Reelprep::RunSettings::automaticConversionsAtOnce();
    // The job table made the folders; they go with the outputs, so they are made again.
    QDir().mkpath(QFileInfo(jobs.first().output).path());
    const TimedEngine::Run run = engine.run(jobs, settings);
    if (!run.summary.allSucceeded()) {
        qFatal("a run of the engine failed");
    }
    return {run.seconds, 0.0};
}

// The jobs' ffmpeg, two at a time as the engine runs them on 2 cores.
QString scriptFor(const QList<Job>& jobs) {
    QString script = QStringLiteral("set -e\n");
    for (qsizetype index = 0; index < jobs.size(); ++index) {
        script += QStringLiteral("ffmpeg -y -v error");
        for (const QString& argument : jobs.at(index).arguments) {
            script += QLatin1Char(' ') + Reelprep::JobListWriter::shellWord(argument);
        }
        script += index % 2 == 0 && index + 1 < jobs.size() ? QStringLiteral(" </dev/null &\n")
                                                            : QStringLiteral(" </dev/null\nwait\n");
    }
    return script;
}

TimedRun::Cost copySide(const QList<InputFile>& card, const QString& out) {
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    QStringList arguments;
    for (const InputFile& clip : card) {
        arguments << clip.cameraProxies;
    }
    arguments << out + QLatin1Char('/');
    QElapsedTimer clock;
    clock.start();
    if (!CameraClip::runToEnd(QStringLiteral("cp"), arguments)) {
        qFatal("cp failed");
    }
    return {double(clock.nsecsElapsed()) / 1e9, 0.0};
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 3);
    const QTemporaryDir folder;
    const CameraClip::Shape shape{.seconds = RecordingSeconds};
    const QList<InputFile> card = makeCard(folder, shape);
    const QString copiedOut = folder.filePath(QStringLiteral("copied"));
    const QString madeOut = folder.filePath(QStringLiteral("made"));
    const QString cpOut = folder.filePath(QStringLiteral("cp"));
    const QList<Job> copied = proxyJobs(card, QStringLiteral("camera"), copiedOut);
    const QList<Job> made = proxyJobs(card, QStringLiteral("prores-proxy"), madeOut);
    const QList<Job> scripted =
        proxyJobs(card, QStringLiteral("camera"), folder.filePath(QStringLiteral("script")));
    const QString scriptPath = folder.filePath(QStringLiteral("copies.sh"));
    TimedRun::writeScript(scriptPath, scriptFor(scripted));
    TimedEngine engine;

    QTextStream& out = Figures::out();
    out << "camera proxies: a card of " << Recordings << " clips " << shape.width << 'x'
        << shape.height << ' ' << CameraClip::FramesPerSecond << " fps " << shape.seconds
        << " s, each with its camera's " << ProxyWidth << 'x' << ProxyHeight
        << " proxy; conversions at once: " << Reelprep::RunSettings::automaticConversionsAtOnce()
        << " (one per core); " << runs << " rounds after one warm-up; load average "
        << Figures::loadAverage() << " at start" << Qt::endl;
    engineSide(engine, copied, copiedOut); // warms the page cache and ffmpeg's libraries
    copySide(card, cpOut);

    QList<double> copiedOverCp;
    QList<double> madeOverCopied;
    QList<double> copiedSeconds;
    QList<double> madeSeconds;
    QList<double> cpSeconds;
    QList<double> scriptSeconds;
    QList<double> copiedOverScript;
    for (int round = 0; round < runs; ++round) {
        const QList<TimedRun::Cost> costs = TimedRun::inTurn(
            {[&] { return engineSide(engine, copied, copiedOut); },
             [&] { return engineSide(engine, made, madeOut); },
             [&] { return copySide(card, cpOut); },
             [&] {
                 return TimedRun::measure(scripted, QStringLiteral("sh"), {scriptPath});
             }},
            round);
        scriptSeconds << costs.at(3).wallSeconds;
        copiedOverScript << costs.at(0).wallSeconds / costs.at(3).wallSeconds;
        copiedSeconds << costs.at(0).wallSeconds;
        madeSeconds << costs.at(1).wallSeconds;
        cpSeconds << costs.at(2).wallSeconds;
        copiedOverCp << costs.at(0).wallSeconds / costs.at(2).wallSeconds;
        madeOverCopied << costs.at(1).wallSeconds / costs.at(0).wallSeconds;
        out << "  round " << round + 1 << ": camera's proxy " << costs.at(0).wallSeconds
            << " s, made (ProRes Proxy) " << costs.at(1).wallSeconds << " s, cp "
            << costs.at(2).wallSeconds << " s, script of the ffmpeg copies "
            << costs.at(3).wallSeconds << " s" << Qt::endl;
    }
    out << "load average " << Figures::loadAverage() << " at end" << Qt::endl;
    Figures::report(QStringLiteral("camera's proxy, wall"), Figures::median(copiedSeconds),
                    QStringLiteral("s"));
    Figures::report(QStringLiteral("made (ProRes Proxy), wall"), Figures::median(madeSeconds),
                    QStringLiteral("s"));
    Figures::report(QStringLiteral("cp of the proxy files, wall"), Figures::median(cpSeconds),
                    QStringLiteral("s"));
    Figures::report(QStringLiteral("script of the ffmpeg copies, wall"),
                    Figures::median(scriptSeconds), QStringLiteral("s"));
    Figures::report(QStringLiteral("made / camera's proxy"), Figures::median(madeOverCopied), {});
    Figures::report(QStringLiteral("camera's proxy / script of the ffmpeg copies"),
                    Figures::median(copiedOverScript), {});
    const bool met = Figures::reportAtMost(QStringLiteral("camera's proxy / cp"),
                                           Figures::median(copiedOverCp), 1.5);
    return met ? 0 : 1;
}
