#include "CliMain.h"

#include "CliOffload.h"
#include "CliRun.h"
#include "CliWatch.h"
#include "CommandLine.h"
#include "ExitStatus.h"
#include "InputSelection.h"
#include "JobListWriter.h"
#include "JobTable.h"
#include "OffloadRun.h"
#include "OutputPlacement.h"
#include "RollCheck.h"
#include "StatusPrinter.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace Reelprep {

namespace {

void print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

ExitStatus listJobs(const QList<Job>& jobs, const CliOptions& options, StatusPrinter& printer) {
    return JobListWriter::print(stdout, jobs, options, printer) ? ExitSuccess : ExitFailure;
}

// The log named on the command line, open for appending; false (said) when it cannot be.
bool openLog(QFile& log, const CliOptions& options, StatusPrinter& printer) {
    if (!options.logFile.isEmpty() && !log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        printer.problem(QStringLiteral("reelprep-cli: cannot open the log \"%1\": %2")
                            .arg(options.logFile, log.errorString()));
        return false;
    }
    return true;
}

// `leftOut`: the lines said of the paths, which the log holds before the run's own, as the
// window's log does.
ExitStatus runJobs(const QList<Job>& jobs, const CliOptions& options, StatusPrinter& printer,
                   const QStringList& leftOut) {
    QFile log(options.logFile);
    if (!openLog(log, options, printer)) {
        return ExitFailure;
    }
    if (log.isOpen()) {
        for (const QString& line : leftOut) {
            log.write((line + QLatin1Char('\n')).toUtf8());
        }
    }
    CliRun run(printer, log);
    return run.exec(jobs, options.runSettings);
}

ExitStatus watch(const CliOptions& options, StatusPrinter& printer) {
    QFile log(options.logFile);
    // A job list runs nothing here, so it logs nothing, as --list-jobs of PATHs.
    if (!options.listJobs && !openLog(log, options, printer)) {
        return ExitFailure;
    }
    CliWatch watching(options, printer, log);
    return watching.exec();
}

// The conversions of an offload read the roll of its first destination, and write outside the
// roll unless told where: a sealed roll holds what its manifest lists and nothing else.
void convertFromRoll(CliOptions& options, const CardOffload::Destination& roll) {
    options.paths = {roll.rollFolder};
    options.recursive = true;
    if (options.jobOptions.outputDirectory.isEmpty()) {
        options.jobOptions.outputDirectory = CardOffload::preparedFolderOf(roll.rollFolder);
    }
}

ExitStatus convert(const CliOptions& options, StatusPrinter& printer) {
    const JobOptions& jobOptions = options.jobOptions;
    if (!jobOptions.outputDirectory.isEmpty() && jobOptions.makeFolders) {
        if (const QString problem = prepareOutputDirectory(jobOptions.outputDirectory);
            !problem.isEmpty()) {
            printer.problem(QStringLiteral("reelprep-cli: ") + problem);
            return ExitFailure;
        }
    }
    if (!options.watchFolder.isEmpty()) {
        return watch(options, printer);
    }
    FolderListing::Options listing;
    listing.recursive = options.recursive;
    listing.joinParts = options.joinParts;
    skipOutputFolders(listing, jobOptions);
    const InputSelection inputs = InputSelection::collect(options.paths, listing);
    for (const QString& rejected : inputs.rejected()) {
        printer.problem(rejected);
    }
    for (const QString& note : inputs.notes()) {
        printer.note(note);
    }
    const ExitStatus pathsStatus = inputs.rejected().isEmpty() ? ExitSuccess : ExitFailure;

    const QList<Job> jobs = CreateArgsList(inputs.files(), jobOptions);
    if (jobs.isEmpty()) {
        printer.note(QStringLiteral("Nothing to do: no video files in the given paths."));
        return pathsStatus;
    }
    const ExitStatus status =
        options.listJobs ? listJobs(jobs, options, printer)
                         : runJobs(jobs, options, printer, inputs.rejected() + inputs.notes());
    return status == ExitSuccess ? pathsStatus : status;
}

// --offload, then, when outputs were asked for, the conversions from the verified copy; the
// offload's figures close the run.
ExitStatus offloadAndConvert(CliOptions options, StatusPrinter& printer) {
    CliOffload offload(printer);
    const ExitStatus offloaded =
        offload.exec({options.offloadCard, options.offloadDestinations, options.rollName});
    if (offloaded != ExitSuccess || !options.convertAfterOffload) {
        return offloaded;
    }
    convertFromRoll(options, offload.result().destinations.constFirst());
    const ExitStatus converted = convert(options, printer);
    printer.note(OffloadRun::summary(offload.result()));
    return converted;
}

ExitStatus start(const CliOptions& options) {
    StatusPrinter printer(stderr, {bool(::isatty(::fileno(stderr))), options.quiet, options.verbose,
                                   options.logFile});
    if (!options.verifyOffloadRoll.isEmpty()) {
        return RollCheck::verify(options.verifyOffloadRoll, stdout, printer);
    }
    return options.offloadCard.isEmpty() ? convert(options, printer)
                                         : offloadAndConvert(options, printer);
}

} // namespace

int CliMain(int& argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reelprep-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(REELPREP_VERSION));

    const CommandLine::Parsed parsed = CommandLine::parse(QCoreApplication::arguments());
    switch (parsed.action) {
    case CommandLine::Action::ShowHelp:
    case CommandLine::Action::ShowVersion:
    case CommandLine::Action::ListFormats:
        print(stdout, parsed.text.trimmed());
        return ExitSuccess;
    case CommandLine::Action::UsageError:
        print(stderr, QStringLiteral("reelprep-cli: %1\nTry 'reelprep-cli --help' for more "
                                     "information.")
                          .arg(parsed.text));
        return ExitUsageError;
    case CommandLine::Action::Run:
        break;
    }
    return start(parsed.options);
}

} // namespace Reelprep
