#include "CommandLine.h"

#include "FormatLists.h"
#include "OptionTable.h"
#include "OutputFormat.h"
#include "RunDefaults.h"
#include "SubDirectoryName.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <optional>

namespace Reelprep {

namespace {

// The format's id for the option's NAME (the kind's default when it has none).
QString formatId(const QCommandLineParser& parser, const OptionTable::FormatOption& option) {
    if (!parser.isSet(option.value)) {
        return defaultOutputFormat(option.kind).id;
    }
    const OutputFormat* format = option.named(parser.value(option.value));
    return format != nullptr ? format->id : QString();
}

// "unknown HQ format "x264" (huffyuv, ffvhuff, dnxhr, prores or ffv1)", or empty.
QString unknownFormat(const QCommandLineParser& parser, const OptionTable::FormatOption& option) {
    if (!parser.isSet(option.value) || option.named(parser.value(option.value)) != nullptr) {
        return {};
    }
    return QStringLiteral("unknown %1 format \"%2\" (%3)")
        .arg(option.what, parser.value(option.value), FormatLists::names(option.kind));
}

// Why the sub-folder NAME cannot be used, or empty.
QString unusableName(const QCommandLineParser& parser, const OptionTable::OptionalValue& subdir,
                     const QString& what) {
    return parser.isSet(subdir.value)
               ? SubDirectoryName::parse(parser.value(subdir.value)).problem(what)
               : QString();
}

QString unknownNaming(const QCommandLineParser& parser, const QCommandLineOption& lqName) {
    const QString value = parser.value(lqName);
    if (!parser.isSet(lqName) || value == OptionTable::NamedAsClip ||
        value == OptionTable::NamedWithSuffix) {
        return {};
    }
    return QStringLiteral("--lq-name takes lq or clip, not \"%1\"").arg(value);
}

// "--jobs" as a number of conversions at once; nothing when it is neither a count nor "auto".
std::optional<int> conversionsAtOnce(const QString& value) {
    if (value == OptionTable::AutomaticJobs) {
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
CommandLine::Parsed formatNamesOf(const OptionTable& o, const QString& kind) {
    if (const OptionTable::FormatOption* option = o.formatOption(kind)) {
        return {CommandLine::Action::ListFormats,
                {},
                FormatLists::ids(option->kind).join(QLatin1Char('\n'))};
    }
    return usageError(
        QStringLiteral("--list-formats takes %1, not \"%2\"").arg(FormatLists::kinds(o), kind));
}

// Why --verify and --keep-hashes cannot be taken as given, or empty.
QString verifyProblem(const QCommandLineParser& parser, const OptionTable& o) {
    if (parser.isSet(o.verify) && parser.value(o.verify) != OptionTable::VerifyFrames) {
        return QStringLiteral("--verify takes frames, not \"%1\"").arg(parser.value(o.verify));
    }
    if (parser.isSet(o.keepHashes) && !parser.isSet(o.verify)) {
        return QStringLiteral("--keep-hashes goes with --verify=frames");
    }
    return {};
}

// Why the PATHs, --watch and the options that go with it do not fit together, or empty.
QString watchProblem(const QCommandLineParser& parser, const OptionTable& o) {
    const bool watching = parser.isSet(o.watch);
    const bool hasPaths = !parser.positionalArguments().isEmpty();
    if (!watching) {
        for (const QCommandLineOption* option : {&o.newOnly, &o.quietPeriod}) {
            if (parser.isSet(*option)) {
                return QStringLiteral("%1 goes with --watch").arg(OptionTable::written(*option));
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

CliOptions readOptions(const QCommandLineParser& parser, const OptionTable& o) {
    CliOptions options;
    JobOptions& jobs = options.jobOptions;
    jobs.generateHQ = parser.isSet(o.hq.option);
    jobs.generateLQ = parser.isSet(o.lq.option);
    jobs.generateCopy = parser.isSet(o.copy.option) || (!jobs.generateHQ && !jobs.generateLQ);
    jobs.noAudio = parser.isSet(o.noAudio);
    jobs.formatCopy = formatId(parser, o.copy);
    jobs.formatHQ = formatId(parser, o.hq);
    jobs.formatLQ = formatId(parser, o.lq);
    jobs.subDirectoryHQ = parser.isSet(o.hqSubdir.option);
    jobs.subDirectoryLQ = parser.isSet(o.lqSubdir.option);
    if (parser.isSet(o.hqSubdir.value)) {
        jobs.subDirectoryNameHQ = parser.value(o.hqSubdir.value);
    }
    if (parser.isSet(o.lqSubdir.value)) {
        jobs.subDirectoryNameLQ = parser.value(o.lqSubdir.value);
    }
    jobs.proxyNamedAsClip = parser.value(o.lqName) == OptionTable::NamedAsClip;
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
    const OptionTable o;
    QCommandLineParser parser;
    parser.setApplicationDescription(FormatLists::helpDescription(o));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    o.addTo(parser);

    if (!parser.parse(o.withOptionalValuesSplit(arguments))) {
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
        return formatNamesOf(o, parser.value(o.listFormats));
    }
    for (const QString& unknown :
         {unknownFormat(parser, o.copy), unknownFormat(parser, o.hq), unknownFormat(parser, o.lq),
          unusableName(parser, o.hqSubdir, QStringLiteral("The HQ sub-folder name")),
          unusableName(parser, o.lqSubdir, QStringLiteral("The LQ sub-folder name")),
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
    const OptionTable o;
    const JobOptions& jobs = options.jobOptions;
    QStringList result;
    switch (job.kind) {
    case JobKind::Plain:
        result << OptionTable::written(o.copy.option, jobs.formatCopy);
        break;
    case JobKind::HQ:
        result << OptionTable::written(o.hq.option, jobs.formatHQ);
        if (jobs.subDirectoryHQ) {
            result << OptionTable::written(o.hqSubdir.option, jobs.subDirectoryNameHQ);
        }
        break;
    case JobKind::LQ:
        result << OptionTable::written(o.lq.option, jobs.formatLQ);
        if (jobs.lqInSubDirectory()) {
            result << OptionTable::written(o.lqSubdir.option, jobs.subDirectoryNameLQ);
        }
        if (jobs.proxyNamedAsClip) {
            result << OptionTable::written(o.lqName, OptionTable::NamedAsClip);
        }
        break;
    }
    // The input goes alone, so its outputs go straight into the folder they were placed in.
    if (!job.placedIn.isEmpty()) {
        result << OptionTable::written(o.outputDir, folderValue(job.placedIn));
    }
    if (jobs.noAudio) {
        result << OptionTable::written(o.noAudio);
    }
    if (options.runSettings.overwriteExisting) {
        result << OptionTable::written(o.overwrite);
    }
    if (options.runSettings.verifyFrames) {
        result << OptionTable::written(o.verify, OptionTable::VerifyFrames);
    }
    if (options.runSettings.keepFrameHashes) {
        result << OptionTable::written(o.keepHashes);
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
    result << OptionTable::written(OptionTable().decodeOnce);
    return result;
}

} // namespace Reelprep
