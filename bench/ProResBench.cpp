// ProRes against DNxHR: the format table's ProRes rows, the settings they had before and the
// others they could have, each beside the DNxHR row of its kind, on two clips with grain at a
// camera's bit rate (1080p 25 fps H.264 8-bit, and HEVC 10-bit). Per setting: ffmpeg's CPU and
// wall seconds as ratios to DNxHR's in the same round, the video's bit rate, and PSNR and SSIM
// against the source. DNxHR HQX, the 10-bit row, also runs with each kind of encoder threads.
// The goals hold for the table's ProRes rows on both clips; exits non-zero when one is missed.
#include "CameraClip.h"
#include "Figures.h"
#include "FormatJob.h"
#include "JobTable.h"
#include "MediaInfo.h"
#include "TimedRun.h"
#include "VideoOption.h"
#include "WrittenVideo.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using Reelprep::Job;
using Reelprep::OutputFormat;

constexpr int ClipSeconds = 4;
constexpr double GoalCpuRatio = 1.5;
constexpr double GoalRateRatio = 1.5;
// Apple's target rates at 1920x1080 and 25 fps in Mbit/s; other frames and rates in proportion
// to their pixels per second.
constexpr double HQMegabits1080p25 = 184;
constexpr double ProxyMegabits1080p25 = 38;
// The rows' settings before: prores_ks with its own rate control.
const QString BeforeHQ = QStringLiteral("prores before: prores_ks, its rate control");
const QString BeforeProxy = QStringLiteral("prores-proxy before: prores_ks, its rate control");

// One way of writing a clip: a row of the format table, with other codec options or not.
struct Setting {
    QString name;
    QString formatId;
    QString codecOption{}; // empty: the row's own for the clip's bit depth
    bool deepOnly = false; // measured on the 10-bit clip only
    // The row whose CPU and wall time it is compared with: DNxHR of the same kind.
    QString referenceId() const {
        return Reelprep::findOutputFormat(formatId)->kind == Reelprep::JobKind::LQ
                   ? QStringLiteral("dnxhr-lb")
                   : QStringLiteral("dnxhr");
    }
};

QList<Setting> settings() {
    const QString hqx = QStringLiteral(" -vcodec dnxhd -profile:v dnxhr_hqx -pix_fmt yuv422p10le");
    return {
        {"dnxhr", "dnxhr"},
        {"prores", "prores"},
        {BeforeHQ, "prores", " -vcodec prores_ks -profile:v 3 -vendor apl0 -pix_fmt yuv422p10le"},
        {"prores_ks -qscale:v 3", "prores",
         " -vcodec prores_ks -profile:v 3 -qscale:v 3 -vendor apl0 -pix_fmt yuv422p10le"},
        {"prores_ks -qscale:v 6", "prores",
         " -vcodec prores_ks -profile:v 3 -qscale:v 6 -vendor apl0 -pix_fmt yuv422p10le"},
        {"prores_aw (ffmpeg's prores) profile 3", "prores",
         " -vcodec prores -profile:v 3 -vendor apl0 -pix_fmt yuv422p10le"},
        {"dnxhr-lb", "dnxhr-lb"},
        {"prores-proxy", "prores-proxy"},
        {BeforeProxy, "prores-proxy",
         " -vcodec prores_ks -profile:v 0 -vendor apl0 -pix_fmt yuv422p10le"},
        {"prores_ks proxy -qscale:v 6", "prores-proxy",
         " -vcodec prores_ks -profile:v 0 -qscale:v 6 -vendor apl0 -pix_fmt yuv422p10le"},
        {"prores_aw profile 0", "prores-proxy",
         " -vcodec prores -profile:v 0 -vendor apl0 -pix_fmt yuv422p10le"},
        {"dnxhr hqx -threads 1", "dnxhr", hqx + " -threads 1", true},
        {"dnxhr hqx -thread_type slice", "dnxhr", hqx + " -thread_type slice", true},
        {"dnxhr hqx -thread_type frame", "dnxhr", hqx + " -thread_type frame", true},
    };
}

// The engine's job for the setting's row on `clip`, its video option made for the clip as the
// runner fits it, with the setting's codec options in place of the row's; no audio.
Job jobFor(const Setting& setting, const QString& clip, const Reelprep::MediaInfo& source) {
    OutputFormat format = *Reelprep::findOutputFormat(setting.formatId);
    if (!setting.codecOption.isEmpty()) {
        format.videoOption = setting.codecOption;
        format.deepVideoOption.clear();
    }
    const Job job = formatJob(*Reelprep::findOutputFormat(setting.formatId), clip, false);
    return Reelprep::withOptions(job, Reelprep::videoOptionFor(format, source), job.audioOption);
}

struct Quality {
    double psnr = 0;
    double ssim = 0;
};

double matched(const QString& text, const QString& pattern) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    if (!match.hasMatch()) {
        qFatal("ffmpeg printed no %s", qPrintable(pattern));
    }
    return match.captured(1).toDouble();
}

// PSNR (all planes, dB) and SSIM (all planes) of the written video against the source, both in
// yuv422p10le at the written frame size: a proxy is compared with the source scaled as the
// engine scales it, so what is measured is the encoder.
Quality qualityOf(const QString& output, const QString& source, const WrittenVideo& video) {
    const QString graph =
        QStringLiteral("[0]format=yuv422p10le,split[o1][o2];[1]scale=%1:%2,format=yuv422p10le,"
                       "split[s1][s2];[o1][s1]psnr;[o2][s2]ssim")
            .arg(video.width)
            .arg(video.height);
    QProcess ffmpeg;
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-i", output, "-i", source, "-lavfi", graph, "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        qFatal("ffmpeg could not compare %s", qPrintable(output));
    }
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    return {matched(log, QStringLiteral("PSNR .* average:([0-9.]+)")),
            matched(log, QStringLiteral("SSIM .* All:([0-9.]+)"))};
}

// What was measured of one setting on one clip.
struct Measured {
    QList<double> cpuRatios;  // to its DNxHR row's CPU seconds in the same round
    QList<double> wallRatios; // the same for wall seconds
    QList<double> cpuSeconds;
    double megabits = 0;
    double nominalMegabits = 0;
    Quality quality;
    WrittenVideo video;
};

double nominalMegabits(const Setting& setting, const WrittenVideo& video) {
    const double perFrame1080p = setting.referenceId() == QStringLiteral("dnxhr-lb")
                                     ? ProxyMegabits1080p25
                                     : HQMegabits1080p25;
    return perFrame1080p * video.width * video.height / (1920.0 * 1080.0);
}

// One round on a clip: every setting once, in an order that starts `first` settings later
// than the list. Its conversions' costs by setting name; the first round also reads the files.
QHash<QString, TimedRun::Cost> runRound(const QList<Setting>& list, const QList<Job>& jobs,
                                        qsizetype first, QHash<QString, Measured>& measured,
                                        const QString& clip) {
    QHash<QString, TimedRun::Cost> costs;
    for (qsizetype step = 0; step < list.size(); ++step) {
        const qsizetype index = (first + step) % list.size();
        const Setting& setting = list.at(index);
        const Job& job = jobs.at(index);
        const TimedRun::Cost cost = TimedRun::measure({job}, QStringLiteral("ffmpeg"),
                                                      QStringList{"-v", "error"} + job.arguments);
        costs.insert(setting.name, cost);
        Measured& figures = measured[setting.name];
        figures.cpuSeconds << cost.cpuSeconds;
        if (figures.video.width == 0) {
            figures.video = writtenVideo(job.output);
            figures.megabits = double(figures.video.bytes) * 8 / ClipSeconds / 1e6;
            figures.nominalMegabits = nominalMegabits(setting, figures.video);
            figures.quality = qualityOf(job.output, clip, figures.video);
        }
        QFile::remove(job.output);
    }
    return costs;
}

QString cell(const QString& text, int width) {
    return text.rightJustified(width) + QLatin1Char(' ');
}

void printTable(const QList<Setting>& list, const QHash<QString, Measured>& measured) {
    QTextStream& out = Figures::out();
    out << QStringLiteral("setting").leftJustified(50) << cell("CPU s", 6) << cell("CPU/DNx", 7)
        << cell("wall/DNx", 8) << cell("Mbit/s", 7) << cell("nominal", 7) << cell("PSNR dB", 7)
        << cell("SSIM", 8) << "fourcc, profile" << Qt::endl;
    for (const Setting& setting : list) {
        const Measured& figures = measured.value(setting.name);
        out << setting.name.leftJustified(50)
            << cell(QString::number(Figures::median(figures.cpuSeconds), 'f', 2), 6)
            << cell(QString::number(Figures::median(figures.cpuRatios), 'f', 3), 7)
            << cell(QString::number(Figures::median(figures.wallRatios), 'f', 3), 8)
            << cell(QString::number(figures.megabits, 'f', 1), 7)
            << cell(QString::number(figures.nominalMegabits, 'f', 1), 7)
            << cell(QString::number(figures.quality.psnr, 'f', 2), 7)
            << cell(QString::number(figures.quality.ssim, 'f', 5), 8) << figures.video.tag << ", "
            << figures.video.profile << Qt::endl;
    }
}

// The goals of one ProRes row of the table against its DNxHR row and its settings before.
bool goalsMet(const QString& id, const QString& before, const QHash<QString, Measured>& measured,
              const QString& clipName) {
    const Measured& row = measured.value(id);
    const Measured& old = measured.value(before);
    const QString name = clipName + QLatin1Char(' ') + id;
    bool met = Figures::reportAtMost(name + QStringLiteral(" CPU / DNxHR"),
                                     Figures::median(row.cpuRatios), GoalCpuRatio);
    met &= Figures::reportAtMost(name + QStringLiteral(" Mbit/s / nominal"),
                                 row.megabits / row.nominalMegabits, GoalRateRatio);
    met &= Figures::reportAtLeast(name + QStringLiteral(" PSNR"), row.quality.psnr,
                                  old.quality.psnr, QStringLiteral("dB"));
    met &=
        Figures::reportAtLeast(name + QStringLiteral(" SSIM"), row.quality.ssim, old.quality.ssim);
    return met;
}

// Every setting on one clip for `runs` rounds; prints its table and returns whether the
// table's ProRes rows meet their goals.
bool measureClip(const QString& clip, const QString& clipName, const QString& pixelFormat,
                 int runs) {
    Reelprep::MediaInfo source;
    source.pixelFormat = pixelFormat;
    source.width = CameraClip::Width;
    source.height = CameraClip::Height;
    QList<Setting> list;
    QList<Job> jobs;
    for (const Setting& setting : settings()) {
        if (!setting.deepOnly || source.bitDepth() > 8) {
            list << setting;
            jobs << jobFor(setting, clip, source);
        }
    }
    QHash<QString, Measured> measured;
    for (int round = 0; round < runs; ++round) {
        const QHash<QString, TimedRun::Cost> costs =
            runRound(list, jobs, qsizetype(round) * 3 % list.size(), measured, clip);
        for (const Setting& setting : list) {
            const TimedRun::Cost& cost = costs.value(setting.name);
            const TimedRun::Cost& reference = costs.value(setting.referenceId());
            measured[setting.name].cpuRatios << cost.cpuSeconds / reference.cpuSeconds;
            measured[setting.name].wallRatios << cost.wallSeconds / reference.wallSeconds;
        }
    }
    Figures::out() << clipName << ", load average " << Figures::loadAverage() << Qt::endl;
    printTable(list, measured);
    const bool hqMet = goalsMet(QStringLiteral("prores"), BeforeHQ, measured, clipName);
    const bool proxyMet = goalsMet(QStringLiteral("prores-proxy"), BeforeProxy, measured, clipName);
    return hqMet && proxyMet;
}

} // namespace

int main(int argc, char* argv[]) {
    const QCoreApplication application(argc, argv);
    const int runs = Figures::runCount(argc, argv, 1);
    const QTemporaryDir folder;
    const QString eightBit = folder.filePath(QStringLiteral("clip8.mp4"));
    const QString tenBit = folder.filePath(QStringLiteral("clip10.mp4"));
    const CameraClip::Shape grain{.seconds = ClipSeconds, .cameraGrain = true};
    CameraClip::Shape deepGrain = grain;
    deepGrain.hevcMain10 = true;
    if (!CameraClip::make(eightBit, grain) || !CameraClip::make(tenBit, deepGrain)) {
        qFatal("could not make the clips with ffmpeg");
    }
    Figures::out() << "ProRes against DNxHR: 1920x1080 25 fps " << ClipSeconds
                   << " s with grain, H.264 8-bit at 12 Mbit/s and HEVC 10-bit at 15 Mbit/s, no "
                      "audio, one ffmpeg at a time; "
                   << runs << " rounds; load average " << Figures::loadAverage() << " at start"
                   << Qt::endl;
    const bool eightMet = measureClip(eightBit, QStringLiteral("8-bit"), "yuv420p", runs);
    const bool tenMet = measureClip(tenBit, QStringLiteral("10-bit"), "yuv420p10le", runs);
    return eightMet && tenMet ? 0 : 1;
}
