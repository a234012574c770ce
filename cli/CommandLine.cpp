#include "CommandLine.h"

#include "EditorTarget.h"
#include "FormatLists.h"
#include "OptionChecks.h"
#include "OptionTable.h"
#include "OutputFormat.h"
#include "RunDefaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <chrono>

namespace Reelprep {

namespace {

// The format's id for the option's NAME (`given` when it has none: the target's, or the
// kind's default).
QString formatId(const QCommandLineParser& parser, const OptionTable::FormatOption& option,
                 const QString& given) {
    if (!parser.isSet(option.value)) {
        return given;
    }
    const OutputFormat* format = option.named(parser.value(option.value));
    return format != nullptr ? format->id : QString();
}

CommandLine::Parsed usageError(const QString& reason) {
    return {CommandLine::Action::UsageError, {}, reason};
}

// "--list-formats hq": the HQ formats' names, one per line; "copy", "hq" or "lq" in either
// case.
CommandLine::Parsed formatNamesOf(const QCommandLineParser& parser, const OptionTable& o) {
    if (const QString problem = OptionChecks::listFormatsProblem(parser, o); !problem.isEmpty()) {
        return usageError(problem);
    }
    const JobKind kind = o.formatOption(parser.value(o.listFormats))->kind;
    return {CommandLine::Action::ListFormats, {}, FormatLists::ids(kind).join(QLatin1Char('\n'))};
}

// `duration` as the option gives it, a count of `Unit`s, when it is given.
template <typename Unit, typename Duration>
void readDuration(const QCommandLineParser& parser, const QCommandLineOption& option,
                  Duration& duration) {
    if (parser.isSet(option)) {
        duration = Unit(parser.value(option).toInt());
    }
}

// The outputs named on the command line; none named: the target's, or the copy alone.
void readOutputsMade(const QCommandLineParser& parser, const OptionTable& o, JobOptions& jobs) {
    const bool named =
        parser.isSet(o.copy.option) || parser.isSet(o.hq.option) || parser.isSet(o.lq.option);
    if (named) {
        jobs.generateCopy = parser.isSet(o.copy.option);
        jobs.generateHQ = parser.isSet(o.hq.option);
        jobs.generateLQ = parser.isSet(o.lq.option);
    } else if (!parser.isSet(o.forEditor)) {
        jobs.generateCopy = true;
    }
}

// The target's choices first (--for), then each option given over them.
JobOptions readJobOptions(const QCommandLineParser& parser, const OptionTable& o) {
    const EditorTarget* target = findEditorTarget(parser.value(o.forEditor));
    JobOptions jobs = target != nullptr ? target->appliedTo(JobOptions{}) : JobOptions{};
    jobs.editorTarget = target != nullptr ? target->id : QString();
    readOutputsMade(parser, o, jobs);
    jobs.noAudio = parser.isSet(o.noAudio);
    jobs.formatCopy = formatId(parser, o.copy, jobs.formatCopy);
    jobs.formatHQ = formatId(parser, o.hq, jobs.formatHQ);
    jobs.formatLQ = formatId(parser, o.lq, jobs.formatLQ);
    jobs.subDirectoryHQ = parser.isSet(o.hqSubdir.option);
    jobs.subDirectoryLQ = jobs.subDirectoryLQ || parser.isSet(o.lqSubdir.option);
    if (parser.isSet(o.hqSubdir.value)) {
        jobs.subDirectoryNameHQ = parser.value(o.hqSubdir.value);
    }
    if (parser.isSet(o.lqSubdir.value)) {
        jobs.subDirectoryNameLQ = parser.value(o.lqSubdir.value);
    }
    if (parser.isSet(o.lqName)) {
        jobs.proxyNamedAsClip = parser.value(o.lqName) == OptionTable::NamedAsClip;
    }
    // ffmpeg reads the LUT wherever the job runs from.
    if (parser.isSet(o.lqLut)) {
        jobs.lqLut = QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(o.lqLut)));
    }
    jobs.makeFolders = !parser.isSet(o.listJobs);
    if (parser.isSet(o.outputDir)) {
        jobs.outputDirectory =
            QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(o.outputDir)));
    }
    return jobs;
}

// The run's settings are made here and nowhere else.
RunSettings readRunSettings(const QCommandLineParser& parser, const OptionTable& o) {
    RunSettings settings = RunDefaults::settings();
    settings.overwriteExisting = parser.isSet(o.overwrite);
    settings.decodeOnce = parser.isSet(o.decodeOnce);
    settings.verifyFrames = parser.isSet(o.verify);
    settings.keepFrameHashes = parser.isSet(o.keepHashes);
    readDuration<std::chrono::seconds>(parser, o.stallTimeout, settings.stallTimeout);
    if (parser.isSet(o.jobs)) {
        const QString jobs = parser.value(o.jobs);
        settings.conversionsAtOnce = jobs == OptionTable::AutomaticJobs
                                         ? RunSettings::automaticConversionsAtOnce()
                                         : jobs.toInt();
    }
    if (parser.isSet(o.segments)) {
        const QString segments = parser.value(o.segments);
        settings.segments = segments == OptionTable::AutomaticJobs ? RunSettings::AutomaticSegments
                            : segments == OptionTable::NoSegments  ? 1
                                                                   : segments.toInt();
    }
    if (parser.isSet(o.segment)) {
        const QStringList share = parser.value(o.segment).split(QLatin1Char('/'));
        settings.segmentShare = {share.at(0).toInt() - 1, share.at(1).toInt()};
    }
    return settings;
}

// The options as OptionChecks let them through.
CliOptions readOptions(const QCommandLineParser& parser, const OptionTable& o) {
    CliOptions options;
    options.jobOptions = readJobOptions(parser, o);
    options.runSettings = readRunSettings(parser, o);
    options.paths = parser.positionalArguments();
    options.recursive = parser.isSet(o.recursive);
    options.joinParts = !parser.isSet(o.noJoin);
    options.listJobs = parser.isSet(o.listJobs);
    options.listSegments = options.runSettings.segments >= 2 ? options.runSettings.segments : 0;
    options.quiet = parser.isSet(o.quiet);
    options.verbose = parser.isSet(o.verbose);
    options.logFile = parser.value(o.log);
    options.watchFolder = parser.value(o.watch);
    options.newOnly = parser.isSet(o.newOnly);
    options.verifyOffloadRoll = parser.value(o.verifyOffload);
    readDuration<std::chrono::milliseconds>(parser, o.quietPeriod, options.quietPeriod);
    options.offloadCard = parser.value(o.offload);
    options.offloadDestinations = parser.values(o.offloadTo);
    options.rollName = parser.value(o.roll);
    options.convertAfterOffload =
        parser.isSet(o.copy.option) || parser.isSet(o.hq.option) || parser.isSet(o.lq.option);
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
        return formatNamesOf(parser, o);
    }
    if (const QString problem = OptionChecks::runProblem(parser, o); !problem.isEmpty()) {
        return usageError(problem);
    }
    return {Action::Run, readOptions(parser, o), {}};
}

} // namespace Reelprep
