#include "CommandLine.h"

#include "FolderListing.h"
#include "OutputFormat.h"
#include "OutputNames.h"
#include "RunDefaults.h"
#include "SubDirectoryName.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <array>
#include <optional>

namespace Reelprep {

namespace {

// Options that may carry a value after "=" ("--hq=dnxhr", "--lq-subdir=Proxy") or stand alone
// ("--hq"): the option, and the hidden one that carries its value.
struct OptionalValue {
    QString name;      // "hq"
    QString valueName; // "hq-format"
};
const std::array<OptionalValue, 5> OptionalValues = {
    OptionalValue{QStringLiteral("copy"), QStringLiteral("copy-format")},
    OptionalValue{QStringLiteral("hq"), QStringLiteral("hq-format")},
    OptionalValue{QStringLiteral("lq"), QStringLiteral("lq-format")},
    OptionalValue{QStringLiteral("hq-subdir"), QStringLiteral("hq-subdir-name")},
    OptionalValue{QStringLiteral("lq-subdir"), QStringLiteral("lq-subdir-name")},
};

// "--copy=NAME", "--hq=NAME" and "--lq=NAME" name the output's format; "--hq" alone takes the
// default.
struct FormatOption {
    JobKind kind;
    const OptionalValue& option;
    QString what; // "HQ"
};
const FormatOption CopyFormat{JobKind::Plain, OptionalValues[0], QStringLiteral("Copy")};
const FormatOption HQFormat{JobKind::HQ, OptionalValues[1], QStringLiteral("HQ")};
const FormatOption LQFormat{JobKind::LQ, OptionalValues[2], QStringLiteral("LQ")};
const std::array<const FormatOption*, 3> FormatOptions = {&CopyFormat, &HQFormat, &LQFormat};
const OptionalValue& HQSubdir = OptionalValues[3];
const OptionalValue& LQSubdir = OptionalValues[4];

const QString NamedAsClip = QStringLiteral("clip");
const QString VerifyFrames = QStringLiteral("frames");
const QString NamedWithSuffix = QStringLiteral("lq");

// The kind's format names, the default first.
QStringList formatIds(JobKind kind) {
    QStringList ids;
    for (const OutputFormat* format : outputFormatsOf(kind)) {
        ids << format->id;
    }
    return ids;
}

// "huffyuv, ffvhuff, dnxhr, prores or ffv1"
QString formatNames(JobKind kind) {
    QStringList names = formatIds(kind);
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// One line per format of the kind: its name, what it writes, the default marked.
QString formatList(const FormatOption& option) {
    QString list = QStringLiteral("%1 formats (--%2=NAME):\n").arg(option.what, option.option.name);
    const OutputFormat& first = defaultOutputFormat(option.kind);
    for (const OutputFormat* format : outputFormatsOf(option.kind)) {
        list += QStringLiteral("  %1 %2 in .%3%4\n")
                    .arg(format->id, -13)
                    .arg(format->label, format->extension,
                         format == &first ? QStringLiteral(" (default)") : QString());
    }
    return list;
}

QString description() {
    return QStringLiteral("Prepares camera files for video editing with ffmpeg, as the Reelprep "
                          "window does.\nEach PATH is a folder (its video files %1) or a video "
                          "file.\nOutputs that exist are skipped.\n\n")
               .arg(FolderListing::listedExtensions()) +
           formatList(CopyFormat) + QLatin1Char('\n') + formatList(HQFormat) + QLatin1Char('\n') +
           formatList(LQFormat) +
           QStringLiteral("\n"
                          "Exit status:\n"
                          "  0    every job done or skipped, or nothing to do\n"
                          "  1    a job failed, a PATH could not be used, or the run could not "
                          "start;\n"
                          "       with --watch: DIR could not be watched or went away\n"
                          "  2    usage error; nothing was done\n"
                          "  130  interrupted (SIGINT, SIGTERM or SIGHUP): every running ffmpeg "
                          "was ended and its\n"
                          "       partial file removed");
}

struct Options {
    QCommandLineOption copy{CopyFormat.option.name,
                            QStringLiteral("Plain copy of the video stream (the default when no "
                                           "output is named); --copy=NAME picks its container "
                                           "(below).")};
    QCommandLineOption copyFormat{CopyFormat.option.valueName, QStringLiteral("Copy container."),
                                  QStringLiteral("NAME")};
    QCommandLineOption hq{HQFormat.option.name,
                          QStringLiteral("HQ file for editing; --hq=NAME picks its format "
                                         "(below).")};
    QCommandLineOption hqFormat{HQFormat.option.valueName, QStringLiteral("HQ format."),
                                QStringLiteral("NAME")};
    QCommandLineOption lq{LQFormat.option.name,
                          QStringLiteral("LQ proxy; --lq=NAME picks its format (below).")};
    QCommandLineOption lqFormat{LQFormat.option.valueName, QStringLiteral("LQ format."),
                                QStringLiteral("NAME")};
    QCommandLineOption lqName{QStringLiteral("lq-name"),
                              QStringLiteral("LQ file names: lq for clip_lq.EXT (the default), "
                                             "clip for the clip's own name in the LQ "
                                             "sub-folder (%1clip.EXT, or --lq-subdir=NAME), "
                                             "where editors look for a proxy.")
                                  .arg(LQSubDirectory),
                              QStringLiteral("lq|clip")};
    QCommandLineOption outputDir{QStringLiteral("output-dir"),
                                 QStringLiteral("Outputs under DIR, in a folder named as each "
                                                "folder given, keeping the paths below it; a "
                                                "file given on its own goes straight into DIR "
                                                "(default: beside each input)."),
                                 QStringLiteral("DIR")};
    QCommandLineOption noAudio{QStringLiteral("no-audio"),
                               QStringLiteral("Outputs without audio.")};
    QCommandLineOption hqSubdir{HQSubdir.name,
                                QStringLiteral("HQ files go to %1 beside the input, or to "
                                               "the folder --hq-subdir=NAME names.")
                                    .arg(HQSubDirectory)};
    QCommandLineOption hqSubdirName{HQSubdir.valueName, QStringLiteral("HQ sub-folder."),
                                    QStringLiteral("NAME")};
    QCommandLineOption lqSubdir{LQSubdir.name,
                                QStringLiteral("LQ files go to %1 beside the input, or to "
                                               "the folder --lq-subdir=NAME names.")
                                    .arg(LQSubDirectory)};
    QCommandLineOption lqSubdirName{LQSubdir.valueName, QStringLiteral("LQ sub-folder."),
                                    QStringLiteral("NAME")};
    QCommandLineOption overwrite{QStringLiteral("overwrite"),
                                 QStringLiteral("Replace existing outputs once the new file is "
                                                "complete and checked.")};
    QCommandLineOption decodeOnce{QStringLiteral("decode-once"),
                                  QStringLiteral("One ffmpeg per file reads it once and writes "
                                                 "all its outputs (plain, HQ, LQ), instead of "
                                                 "one ffmpeg per output.")};
    QCommandLineOption verify{QStringLiteral("verify"),
                              QStringLiteral("With frames: once an output passed its check, "
                                             "decode all of it, failing the job on any error, "
                                             "and compare a lossless output's frames with the "
                                             "source's, failing it on the first that differs."),
                              QStringLiteral("frames")};
    QCommandLineOption keepHashes{QStringLiteral("keep-hashes"),
                                  QStringLiteral("With --verify=frames: keep each output's "
                                                 "per-frame hashes beside it, in "
                                                 "OUTPUT.framemd5 (an existing one is left "
                                                 "alone unless --overwrite).")};
    QCommandLineOption recursive{{QStringLiteral("r"), QStringLiteral("recursive")},
                                 QStringLiteral("Folders below too (not hidden ones, %1 or %2).")
                                     .arg(HQSubDirectory, LQSubDirectory)};
    QCommandLineOption listJobs{QStringLiteral("list-jobs"),
                                QStringLiteral("Print one sh command per job, each running that "
                                               "job alone, instead of running them; with "
                                               "--watch, each file's as it is taken.")};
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
    QCommandLineOption watch{QStringLiteral("watch"),
                             QStringLiteral("Keep running and convert each video file that "
                                            "appears in DIR (and below, with --recursive) once "
                                            "it is complete, and those already there; no PATH "
                                            "with it. Ends on SIGINT or SIGTERM (130), or with 1 "
                                            "when DIR goes away."),
                             QStringLiteral("DIR")};
    QCommandLineOption newOnly{QStringLiteral("new-only"),
                               QStringLiteral("With --watch: leave the files already in DIR "
                                              "alone.")};
    QCommandLineOption quietPeriod{QStringLiteral("quiet-period"),
                                   QStringLiteral("With --watch: how long a new file must be "
                                                  "left alone before it is taken, in "
                                                  "milliseconds (default: %1).")
                                       .arg(DefaultQuietPeriod.count()),
                                   QStringLiteral("MS")};
    QCommandLineOption stallTimeout{
        QStringLiteral("stall-timeout"),
        QStringLiteral("Stop a conversion whose ffmpeg has made no "
                       "progress for this many seconds, and fail "
                       "its job (default: %1; 0: never).")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(RunSettings{}.stallTimeout)
                     .count()),
        QStringLiteral("SECONDS")};
    QCommandLineOption listFormats{QStringLiteral("list-formats"),
                                   QStringLiteral("Print the names of the copy's containers, or "
                                                  "of the HQ or LQ formats, one per line, the "
                                                  "default first (for scripts and shell "
                                                  "completion)."),
                                   QStringLiteral("copy|hq|lq")};

    Options() {
        for (QCommandLineOption* hidden :
             {&copyFormat, &hqFormat, &lqFormat, &hqSubdirName, &lqSubdirName}) {
            hidden->setFlags(QCommandLineOption::HiddenFromHelp);
        }
    }
};

// QCommandLineParser has no option with an optional value: "--hq=X" becomes "--hq
// --hq-format=X" before it parses, up to a "--" after which everything is a PATH.
QStringList withOptionalValuesSplit(const QStringList& arguments) {
    QStringList result;
    bool pathsOnly = false;
    for (const QString& argument : arguments) {
        pathsOnly = pathsOnly || argument == QStringLiteral("--");
        const auto named = std::find_if(
            OptionalValues.begin(), OptionalValues.end(), [&](const OptionalValue& option) {
                return argument.startsWith(QStringLiteral("--%1=").arg(option.name));
            });
        if (pathsOnly || named == OptionalValues.end()) {
            result << argument;
            continue;
        }
        result << QStringLiteral("--") + named->name
               << QStringLiteral("--%1=%2").arg(named->valueName,
                                                argument.mid(named->name.size() + 3));
    }
    return result;
}

// The format NAME names for the kind, or nullptr.
const OutputFormat* namedFormat(JobKind kind, const QString& name) {
    const OutputFormat* format = findOutputFormat(name);
    return format != nullptr && format->kind == kind ? format : nullptr;
}

// The format's id for `value` (the kind's default when the option has no NAME).
QString formatId(const QCommandLineParser& parser, const QCommandLineOption& value, JobKind kind) {
    if (!parser.isSet(value)) {
        return defaultOutputFormat(kind).id;
    }
    const OutputFormat* format = namedFormat(kind, parser.value(value));
    return format != nullptr ? format->id : QString();
}

// "unknown HQ format "x264" (huffyuv, ffvhuff, dnxhr, prores or ffv1)", or empty.
QString unknownFormat(const QCommandLineParser& parser, const QCommandLineOption& value,
                      const FormatOption& option) {
    if (!parser.isSet(value) || namedFormat(option.kind, parser.value(value)) != nullptr) {
        return {};
    }
    return QStringLiteral("unknown %1 format \"%2\" (%3)")
        .arg(option.what, parser.value(value), formatNames(option.kind));
}

// Why the sub-folder NAME cannot be used, or empty.
QString unusableName(const QCommandLineParser& parser, const QCommandLineOption& value,
                     const QString& what) {
    return parser.isSet(value) ? SubDirectoryName::parse(parser.value(value)).problem(what)
                               : QString();
}

QString unknownNaming(const QCommandLineParser& parser, const QCommandLineOption& lqName) {
    const QString value = parser.value(lqName);
    if (!parser.isSet(lqName) || value == NamedAsClip || value == NamedWithSuffix) {
        return {};
    }
    return QStringLiteral("--lq-name takes lq or clip, not \"%1\"").arg(value);
}

// "--copy": the option as written on a command line, by its long name.
QString written(const QCommandLineOption& option) {
    return QStringLiteral("--") + option.names().constLast();
}

// "--output-dir=/v/out": one argument whatever the value holds (spaces, a leading "-"), read
// back by the parser as that value.
QString written(const QCommandLineOption& option, const QString& value) {
    return written(option) + QLatin1Char('=') + value;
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

// A folder as an option's value: a name that ends in a line break (a card's folder may) gets
// a "/" after it, since a job line can carry any character but a last line break.
QString folderValue(const QString& folder) {
    return folder.endsWith(QLatin1Char('\n')) ? folder + QLatin1Char('/') : folder;
}

CommandLine::Parsed usageError(const QString& reason) {
    return {CommandLine::Action::UsageError, {}, reason};
}

// "--list-formats hq": the HQ formats' names, one per line; "copy", "hq" or "lq" in either
// case.
CommandLine::Parsed formatNamesOf(const QString& kind) {
    for (const FormatOption* option : FormatOptions) {
        if (kind.compare(option->option.name, Qt::CaseInsensitive) == 0) {
            return {CommandLine::Action::ListFormats,
                    {},
                    formatIds(option->kind).join(QLatin1Char('\n'))};
        }
    }
    return usageError(QStringLiteral("--list-formats takes copy, hq or lq, not \"%1\"").arg(kind));
}

// Why --verify and --keep-hashes cannot be taken as given, or empty.
QString verifyProblem(const QCommandLineParser& parser, const Options& o) {
    if (parser.isSet(o.verify) && parser.value(o.verify) != VerifyFrames) {
        return QStringLiteral("--verify takes frames, not \"%1\"").arg(parser.value(o.verify));
    }
    if (parser.isSet(o.keepHashes) && !parser.isSet(o.verify)) {
        return QStringLiteral("--keep-hashes goes with --verify=frames");
    }
    return {};
}

// Why the PATHs, --watch and the options that go with it do not fit together, or empty.
QString watchProblem(const QCommandLineParser& parser, const Options& o) {
    const bool watching = parser.isSet(o.watch);
    const bool hasPaths = !parser.positionalArguments().isEmpty();
    if (!watching) {
        for (const QCommandLineOption* option : {&o.newOnly, &o.quietPeriod}) {
            if (parser.isSet(*option)) {
                return QStringLiteral("%1 goes with --watch").arg(written(*option));
            }
        }
        return hasPaths ? QString() : QStringLiteral("no PATH given");
    }
    if (hasPaths) {
        return QStringLiteral("--watch takes its folder alone, without PATHs");
    }
    bool isNumber = false;
    if (parser.isSet(o.quietPeriod) &&
        (parser.value(o.quietPeriod).toInt(&isNumber) < 0 || !isNumber)) {
        return QStringLiteral("--quiet-period takes milliseconds from 0 up, not \"%1\"")
            .arg(parser.value(o.quietPeriod));
    }
    return {};
}

CliOptions readOptions(const QCommandLineParser& parser, const Options& o) {
    CliOptions options;
    JobOptions& jobs = options.jobOptions;
    jobs.generateHQ = parser.isSet(o.hq);
    jobs.generateLQ = parser.isSet(o.lq);
    jobs.generateCopy = parser.isSet(o.copy) || (!jobs.generateHQ && !jobs.generateLQ);
    jobs.noAudio = parser.isSet(o.noAudio);
    jobs.formatCopy = formatId(parser, o.copyFormat, JobKind::Plain);
    jobs.formatHQ = formatId(parser, o.hqFormat, JobKind::HQ);
    jobs.formatLQ = formatId(parser, o.lqFormat, JobKind::LQ);
    jobs.subDirectoryHQ = parser.isSet(o.hqSubdir);
    jobs.subDirectoryLQ = parser.isSet(o.lqSubdir);
    if (parser.isSet(o.hqSubdirName)) {
        jobs.subDirectoryNameHQ = parser.value(o.hqSubdirName);
    }
    if (parser.isSet(o.lqSubdirName)) {
        jobs.subDirectoryNameLQ = parser.value(o.lqSubdirName);
    }
    jobs.proxyNamedAsClip = parser.value(o.lqName) == NamedAsClip;
    jobs.makeFolders = !parser.isSet(o.listJobs);
    if (parser.isSet(o.outputDir)) {
        jobs.outputDirectory =
            QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(o.outputDir)));
    }

    // The run's settings are made here and nowhere else.
    options.runSettings = RunDefaults::settings();
    options.runSettings.overwriteExisting = parser.isSet(o.overwrite);
    options.runSettings.decodeOnce = parser.isSet(o.decodeOnce);
    options.runSettings.verifyFrames = parser.isSet(o.verify);
    options.runSettings.keepFrameHashes = parser.isSet(o.keepHashes);

    options.paths = parser.positionalArguments();
    options.recursive = parser.isSet(o.recursive);
    options.listJobs = parser.isSet(o.listJobs);
    options.quiet = parser.isSet(o.quiet);
    options.verbose = parser.isSet(o.verbose);
    options.logFile = parser.value(o.log);
    options.watchFolder = parser.value(o.watch);
    options.newOnly = parser.isSet(o.newOnly);
    return options;
}

} // namespace

CommandLine::Parsed CommandLine::parse(const QStringList& arguments) {
    const Options o;
    QCommandLineParser parser;
    parser.setApplicationDescription(description());
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions({o.copy,        o.copyFormat,   o.hq,         o.hqFormat,  o.lq,
                       o.lqFormat,    o.lqName,       o.noAudio,    o.hqSubdir,  o.hqSubdirName,
                       o.lqSubdir,    o.lqSubdirName, o.outputDir,  o.overwrite, o.decodeOnce,
                       o.verify,      o.keepHashes,   o.recursive,  o.listJobs,  o.quiet,
                       o.verbose,     o.jobs,         o.log,        o.watch,     o.newOnly,
                       o.quietPeriod, o.stallTimeout, o.listFormats});
    parser.addPositionalArgument(QStringLiteral("PATH"),
                                 QStringLiteral("Folders and video files to convert."),
                                 QStringLiteral("PATH... | --watch DIR"));

    if (!parser.parse(withOptionalValuesSplit(arguments))) {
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
    if (parser.isSet(o.listFormats)) {
        return formatNamesOf(parser.value(o.listFormats));
    }
    for (const QString& unknown :
         {unknownFormat(parser, o.copyFormat, CopyFormat),
          unknownFormat(parser, o.hqFormat, HQFormat), unknownFormat(parser, o.lqFormat, LQFormat),
          unusableName(parser, o.hqSubdirName, QStringLiteral("The HQ sub-folder name")),
          unusableName(parser, o.lqSubdirName, QStringLiteral("The LQ sub-folder name")),
          unknownNaming(parser, o.lqName), verifyProblem(parser, o)}) {
        if (!unknown.isEmpty()) {
            return usageError(unknown);
        }
    }
    if (const QString problem = watchProblem(parser, o); !problem.isEmpty()) {
        return usageError(problem);
    }
    CliOptions options = readOptions(parser, o);
    if (parser.isSet(o.quietPeriod)) {
        options.quietPeriod = std::chrono::milliseconds(parser.value(o.quietPeriod).toInt());
    }
    if (parser.isSet(o.stallTimeout)) {
        bool isNumber = false;
        const int seconds = parser.value(o.stallTimeout).toInt(&isNumber);
        if (!isNumber || seconds < 0) {
            return usageError(QStringLiteral("--stall-timeout takes seconds from 0 up, not \"%1\"")
                                  .arg(parser.value(o.stallTimeout)));
        }
        options.runSettings.stallTimeout = std::chrono::seconds(seconds);
    }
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
        result << written(o.copy, jobs.formatCopy);
        break;
    case JobKind::HQ:
        result << written(o.hq, jobs.formatHQ);
        if (jobs.subDirectoryHQ) {
            result << written(o.hqSubdir, jobs.subDirectoryNameHQ);
        }
        break;
    case JobKind::LQ:
        result << written(o.lq, jobs.formatLQ);
        if (jobs.lqInSubDirectory()) {
            result << written(o.lqSubdir, jobs.subDirectoryNameLQ);
        }
        if (jobs.proxyNamedAsClip) {
            result << written(o.lqName, NamedAsClip);
        }
        break;
    }
    // The input goes alone, so its outputs go straight into the folder they were placed in.
    if (!job.placedIn.isEmpty()) {
        result << written(o.outputDir, folderValue(job.placedIn));
    }
    if (jobs.noAudio) {
        result << written(o.noAudio);
    }
    if (options.runSettings.overwriteExisting) {
        result << written(o.overwrite);
    }
    if (options.runSettings.verifyFrames) {
        result << written(o.verify, VerifyFrames);
    }
    if (options.runSettings.keepFrameHashes) {
        result << written(o.keepHashes);
    }
    return result;
}

QStringList CommandLine::fileJobsOptions(const QList<Job>& fileJobs, const CliOptions& options) {
    QStringList result;
    for (const Job& job : fileJobs) {
        for (const QString& option : singleJobOptions(job, options)) {
            if (!result.contains(option)) {
                result << option;
            }
        }
    }
    result << written(Options().decodeOnce);
    return result;
}

} // namespace Reelprep
