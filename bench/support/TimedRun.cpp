#include "TimedRun.h"

#include "CameraClip.h"
#include "SourceFit.h"
#include "checks/MediaProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

namespace TimedRun {

QStringList makeInputs(const QTemporaryDir& folder, int count, const CameraClip::Shape& shape,
                       const QString& subFolder) {
    const QDir directory(folder.filePath(subFolder));
    if (!directory.mkpath(QStringLiteral("."))) {
        qFatal("could not make the folder of the input clips");
    }
    QStringList inputs;
    for (int clip = 1; clip <= count; ++clip) {
        inputs << directory.filePath(QStringLiteral("clip%1.mp4").arg(clip));
        const bool made = clip == 1 ? CameraClip::make(inputs.last(), shape)
                                    : QFile::copy(inputs.first(), inputs.last());
        if (!made) {
            qFatal("could not make the input clips with ffmpeg");
        }
    }
    return inputs;
}

namespace {

Reelprep::MediaInfo probed(const QString& path) {
    Reelprep::MediaProbe probe(QStringLiteral("ffprobe"), std::chrono::seconds(60), QString());
    Reelprep::MediaInfo info;
    QEventLoop loop;
    probe.start(path, [&](const Reelprep::MediaProbe::Result& result) {
        info = result.info;
        loop.quit();
    });
    loop.exec();
    if (!info.readable) {
        qFatal("ffprobe could not read %s", qPrintable(path));
    }
    return info;
}

} // namespace

QList<Reelprep::Job> fittedToInputs(const QList<Reelprep::Job>& jobs) {
    QList<Reelprep::Job> fitted;
    fitted.reserve(jobs.size());
    for (const Reelprep::Job& job : jobs) {
        fitted << Reelprep::SourceFit::of(job, probed(job.input)).job;
    }
    return fitted;
}

void writeScript(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
        qFatal("could not write the script");
    }
}

Cost measure(const QList<Reelprep::Job>& jobs, const QString& program,
             const QStringList& arguments) {
    for (const Reelprep::Job& job : jobs) {
        QFile::remove(job.output);
    }
    const Cost cost = time(program, arguments);
    // A side that skipped or wrote other files would be timed for work it never did.
    for (const Reelprep::Job& job : jobs) {
        if (!QFile::exists(job.output)) {
            qFatal("%s did not write %s", qPrintable(program), qPrintable(job.output));
        }
    }
    return cost;
}

Cost time(const QString& program, const QStringList& arguments) {
    const double cpuBefore = CameraClip::childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    if (!CameraClip::runToEnd(program, arguments)) {
        qFatal("%s did not convert every job", qPrintable(program));
    }
    return {double(clock.nsecsElapsed()) / 1e9, CameraClip::childrenCpuSeconds() - cpuBefore};
}

QList<Cost> inTurn(const QList<std::function<Cost()>>& sides, int round) {
    QList<Cost> costs(sides.size());
    for (qsizetype step = 0; step < sides.size(); ++step) {
        const qsizetype side = (step + round) % sides.size();
        costs[side] = sides.at(side)();
    }
    return costs;
}

} // namespace TimedRun
