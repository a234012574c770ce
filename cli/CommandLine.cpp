#include "CommandLine.h"

#include "ProbeHelper.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <optional>

namespace Reelprep {

namespace {

// Positions in combo_codec_HQ, as the window offers them.
const std::array<QString, 2> HQCodecs = {QStringLiteral("huffyuv"), QStringLiteral("ffvhuff")};

const QString HQOption = QStringLiteral("hq");
const QString HQCodecOption = QStringLiteral("hq-codec");

const QString Description = QStringLiteral(
    "Prepares MP4 camera files for video editing with ffmpeg, as the Reelprep window does.\n"
    "Each PATH is a folder (its .mp4 files) or an MP4 file. Outputs that exist are skipped.\n"
    "\n"
    "Exit status:\n"
    "  0    every job done or skipped, or nothing to do\n"
    "  1    a job failed, a PATH could not be used, or the run could not start\n"
    "  2    usage error; nothing was done\n"
    "  130  interrupted (SIGINT, SIGTERM or SIGHUP): every running ffmpeg was ended and its\n"
    "       partial file removed");

struct Options {
    QCommandLineOption copy{QStringLiteral("copy"),
                            QStringLiteral("Plain AVI, video stream copied (the default when "
                                           "no output is named).")};
    QCommandLineOption hq{HQOption, QStringLiteral("HQ AVI for editing; --hq=ffvhuff picks "
                                                   "FFVHuff instead of HuffYUV.")};
    QCommandLineOption hqCodec{HQCodecOption, QStringLiteral("HQ codec."),
                               QStringLiteral("huffyuv|ffvhuff")};
    QCommandLineOption lq{QStringLiteral("lq"), QStringLiteral("LQ MPEG-1 proxy.")};
    QCommandLineOption noAudio{QStringLiteral("no-audio"),
                               QStringLiteral("Outputs without audio.")};
    QCommandLineOption hqSubdir{QStringLiteral("hq-subdir"),
                                QStringLiteral("HQ files go to AVI_HQ/ beside the input.")};
    QCommandLineOption lqSubdir{QStringLiteral("lq-subdir"),
                                QStringLiteral("LQ files go to MPG_LQ/ beside the input.")};
    QCommandLineOption overwrite{QStringLiteral("overwrite"),
                                 QStringLiteral("Replace existing outputs once the new file is "
                                                "complete and checked.")};
    QCommandLineOption recursive{{QStringLiteral("r"), QStringLiteral("recursive")},
                                 QStringLiteral("Folders below too (not hidden ones, AVI_HQ/ or "
                                                "MPG_LQ/).")};
    QCommandLineOption listJobs{QStringLiteral("list-jobs"),
                                QStringLiteral("Print one sh command per job, each running that "
                                               "job alone, instead of running them.")};
    QCommandLineOption quiet{{QStringLiteral("q"), QStringLiteral("quiet")},
                             QStringLiteral("Report failures only.")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QStringLiteral("Show ffmpeg's messages too.")};
    QCommandLineOption jobs{{QStringLiteral("j"), QStringLiteral("jobs")},
                            QStringLiteral("Conversions at once: a number, or auto for one per "
                                           "processor core (default: 1)."),
                            QStringLiteral("N|auto")};
    QCommandLineOption log{QStringLiteral("log"),
                           QStringLiteral("Append the run's log (ffmpeg's messages) to FILE."),
                           QStringLiteral("FILE")};

    Options() { hqCodec.setFlags(QCommandLineOption::HiddenFromHelp); }
};

// QCommandLineParser has no option with an optional value: "--hq=X" becomes "--hq --hq-codec=X"
// before it parses, up to a "--" after which everything is a PATH.
QStringList withHQCodecSplit(const QStringList& arguments) {
    const QString prefix = QStringLiteral("--") + HQOption + QLatin1Char('=');
    QStringList result;
    bool pathsOnly = false;
    for (const QString& argument : arguments) {
        pathsOnly = pathsOnly || argument == QStringLiteral("--");
        if (!pathsOnly && argument.startsWith(prefix)) {
            result << QStringLiteral("--") + HQOption
                   << QStringLiteral("--%1=%2").arg(HQCodecOption, argument.mid(prefix.size()));
        } else {
            result << argument;
        }
    }
    return result;
}

// The codec's position in combo_codec_HQ; JobOptions::NoSelection for an unknown name.
int hqCodecIndex(const QString& name) {
    const auto found = std::find(HQCodecs.begin(), HQCodecs.end(), name.toLower());
    return found == HQCodecs.end() ? JobOptions::NoSelection : int(found - HQCodecs.begin());
}

// "--copy": the option as written on a command line, by its long name.
QString written(const QCommandLineOption& option) {
    return QStringLiteral("--") + option.names().constLast();
}

// "--jobs" as a number of conversions at once; nothing when it is neither a count nor "auto".
std::optional<int> conversionsAtOnce(const QString& value) {
    if (value == QStringLiteral("auto")) {
        return RunSettings::automaticConversionsAtOnce();
    }
    bool isNumber = false;
    const int count = value.toInt(&isNumber);
    return isNumber && count >= 1 ? std::optional<int>(count) : std::nullopt;
}

CommandLine::Parsed usageError(const QString& reason) {
    return {CommandLine::Action::UsageError, {}, reason};
}

CliOptions readOptions(const QCommandLineParser& parser, const Options& o) {
    CliOptions options;
    JobOptions& jobs = options.jobOptions;
    jobs.generateHQ = parser.isSet(o.hq);
    jobs.generateLQ = parser.isSet(o.lq);
    jobs.generateCopy = parser.isSet(o.copy) || (!jobs.generateHQ && !jobs.generateLQ);
    jobs.noAudio = parser.isSet(o.noAudio);
    jobs.codecHQIndex = parser.isSet(o.hqCodec) ? hqCodecIndex(parser.value(o.hqCodec)) : 0;
    jobs.subDirectoryHQ = parser.isSet(o.hqSubdir);
    jobs.subDirectoryLQ = parser.isSet(o.lqSubdir);

    // The run's settings are made here and nowhere else.
    options.runSettings.headerLineCount = RunSettings::headerLinesFor(jobs.noAudio);
    options.runSettings.overwriteExisting = parser.isSet(o.overwrite);
    options.runSettings.probeHelperProgram = ProbeHelper::locate();

    options.paths = parser.positionalArguments();
    options.recursive = parser.isSet(o.recursive);
    options.listJobs = parser.isSet(o.listJobs);
    options.quiet = parser.isSet(o.quiet);
    options.verbose = parser.isSet(o.verbose);
    options.logFile = parser.value(o.log);
    return options;
}

} // namespace

CommandLine::Parsed CommandLine::parse(const QStringList& arguments) {
    const Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription(Description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({o.copy, o.hq, o.hqCodec, o.lq, o.noAudio, o.hqSubdir, o.lqSubdir,
                       o.overwrite, o.recursive, o.listJobs, o.quiet, o.verbose, o.jobs, o.log});
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Folders and MP4 files to convert."),
                                 QStringLiteral("PATH..."));

    if (!parser.parse(withHQCodecSplit(arguments))) {
        return usageError(parser.errorText());
    }
    if (parser.isSet(help)) {
        return {Action::ShowHelp, {}, parser.helpText()};
    }
    if (parser.isSet(version)) {
        return {Action::ShowVersion,
                {},
                QCoreApplication::applicationName() + QLatin1Char(' ') +
                    QCoreApplication::applicationVersion()};
    }
    if (parser.isSet(o.hqCodec) &&
        hqCodecIndex(parser.value(o.hqCodec)) == JobOptions::NoSelection) {
        return usageError(QStringLiteral("unknown HQ codec \"%1\" (huffyuv or ffvhuff)")
                              .arg(parser.value(o.hqCodec)));
    }
    if (parser.positionalArguments().isEmpty()) {
        return usageError(QStringLiteral("no PATH given"));
    }
    CliOptions options = readOptions(parser, o);
    if (parser.isSet(o.jobs)) {
        const std::optional<int> conversions = conversionsAtOnce(parser.value(o.jobs));
        if (!conversions) {
            return usageError(QStringLiteral("--jobs takes a number from 1 up, or auto, not \"%1\"")
                                  .arg(parser.value(o.jobs)));
        }
        options.runSettings.conversionsAtOnce = *conversions;
    }
    return {Action::Run, options, {}};
}

QStringList CommandLine::singleJobOptions(const Job& job, const CliOptions& options) {
    const Options o;
    const JobOptions& jobs = options.jobOptions;
    QStringList result;
    switch (job.kind) {
    case JobKind::Plain:
        result << written(o.copy);
        break;
    case JobKind::HQ:
        result << written(o.hq) + QLatin1Char('=') + HQCodecs.at(jobs.codecHQIndex);
        if (jobs.subDirectoryHQ) {
            result << written(o.hqSubdir);
        }
        break;
    case JobKind::LQ:
        result << written(o.lq);
        if (jobs.subDirectoryLQ) {
            result << written(o.lqSubdir);
        }
        break;
    }
    if (jobs.noAudio) {
        result << written(o.noAudio);
    }
    if (options.runSettings.overwriteExisting) {
        result << written(o.overwrite);
    }
    return result;
}

} // namespace Reelprep
