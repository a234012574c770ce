#include "CliWatch.h"

#include "JobListWriter.h"
#include "JobTable.h"
#include "OutputPlacement.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace Reelprep {

CliWatch::CliWatch(const CliOptions& options, StatusPrinter& printer, QFile& log)
    : m_options(options), m_printer(printer),
      m_folder(QDir::cleanPath(QDir::current().absoluteFilePath(options.watchFolder))),
      m_settled(options.quietPeriod) {
    m_listing.recursive = options.recursive;
    m_listing.joinParts = options.joinParts;
    skipOutputFolders(m_listing, options.jobOptions);

    QObject::connect(&m_watch, &FolderWatch::fileWritten, &m_loop,
                     [this](const QString& path) { onFileWritten(path); });
    QObject::connect(&m_watch, &FolderWatch::fileGone, &m_loop,
                     [this](const QString& path) { m_settled.forget(path); });
    QObject::connect(&m_watch, &FolderWatch::folderAdded, &m_loop,
                     [this](const QString& folder) { onFolderAdded(folder); });
    QObject::connect(&m_watch, &FolderWatch::overflowed, &m_loop, [this] { onOverflowed(); });
    QObject::connect(&m_watch, &FolderWatch::folderGone, &m_loop,
                     [this](const QString& folder) { onFolderGone(folder); });
    QObject::connect(&m_settled, &SettledFiles::settled, &m_loop,
                     [this](const QStringList& paths) { onSettled(paths); });

    m_printer.follow(m_runner, log, &m_loop);
    QObject::connect(&m_runner, &JobRunner::runFinished, &m_loop,
                     [this](const RunSummary& summary) { onRunFinished(summary); });
    QObject::connect(&m_signals, &TerminationSignals::received, &m_loop,
                     [this] { onTerminationSignal(); });
}

ExitStatus CliWatch::exec() {
    if (!QFileInfo(m_folder).isDir()) {
        m_printer.problem(
            QStringLiteral("reelprep-cli: cannot watch \"%1\": not a folder").arg(m_folder));
        return ExitFailure;
    }
    FolderWatch::Options watching;
    watching.recursive = m_options.recursive;
    watching.entersFolder = [this](const QString& folder) {
        return FolderListing::entersSubFolder(folder, m_listing);
    };
    // Watching first, listing second: a file that arrives in between is reported either way.
    if (!m_watch.start(m_folder, watching)) {
        m_printer.problem(QStringLiteral("reelprep-cli: cannot watch \"%1\": %2")
                              .arg(m_folder, m_watch.errorString()));
        return ExitFailure;
    }
    m_printer.note(QStringLiteral("Watching \"%1\" for new video files.").arg(m_folder));
    if (!m_options.newOnly) {
        takeListed(m_folder, m_listing);
    }
    return ExitStatus(m_loop.exec());
}

void CliWatch::onFileWritten(const QString& path) {
    if (FolderListing::isListedFileName(QFileInfo(path).fileName()) && !m_outputs.contains(path)) {
        m_settled.touch(path);
    }
}

// A folder made, or moved in with its files: they may still be coming in, so they wait too.
void CliWatch::onFolderAdded(const QString& folder) {
    takeListed(folder, m_listing);
}

void CliWatch::onOverflowed() {
    m_printer.note(
        QStringLiteral("Too many changes at once to follow; looking through \"%1\" again.")
            .arg(m_folder));
    takeListed(m_folder, m_listing);
}

void CliWatch::onFolderGone(const QString& folder) {
    m_printer.problem(
        QStringLiteral("reelprep-cli: the watched folder \"%1\" is gone; the watch ends.")
            .arg(folder));
    end(ExitFailure);
}

void CliWatch::takeListed(const QString& folder, const FolderListing::Options& listing) {
    const FolderListing listed = FolderListing::list(folder, listing);
    // What a run of the folder would say it leaves out, the watch says too.
    for (const QString& problem : listed.problems()) {
        m_printer.note(problem);
    }
    for (const QString& file : listed.files()) {
        if (!m_outputs.contains(file)) {
            m_settled.touch(file);
        }
    }
}

const InputFile* CliWatch::settledRecording(const QList<InputFile>& folder, const QString& path,
                                            const SettledFiles& settled) {
    const auto found = std::find_if(folder.begin(), folder.end(), [&](const InputFile& file) {
        return file.path == path || file.laterParts.contains(path);
    });
    if (found == folder.end() || settled.isWaiting(found->path)) {
        return nullptr;
    }
    const bool partWaits =
        std::any_of(found->laterParts.begin(), found->laterParts.end(),
                    [&](const QString& part) { return settled.isWaiting(part); });
    return partWaits ? nullptr : &*found;
}

// Each file is taken only if a listing of its folder takes it, so that an output that settles
// beside its input ("clip_hq.mov" beside "clip.mp4") is left out by the listing's own rule.
void CliWatch::onSettled(const QStringList& paths) {
    FolderListing::Options oneFolder = m_listing;
    oneFolder.recursive = false;
    QHash<QString, QList<InputFile>> listedIn;
    QSet<QString> taken; // recordings by their first parts, each once
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!listedIn.contains(folder)) {
            listedIn.insert(folder, FolderListing::list(folder, oneFolder).recordings());
        }
        // A copy from value() would be gone before the pointer into it is read.
        const QList<InputFile>& recordings = listedIn[folder];
        const InputFile* recording = settledRecording(recordings, path, m_settled);
        if (recording != nullptr && !taken.contains(recording->path) &&
            !m_outputs.contains(recording->path) && !m_listedInputs.contains(recording->path)) {
            taken.insert(recording->path);
            InputFile file = *recording;
            file.addedFolder = m_folder;
            m_waiting << file;
        }
    }
    startNextRun();
}

void CliWatch::startNextRun() {
    if (m_ending || m_runner.isRunning() || m_waiting.isEmpty()) {
        return;
    }
    const QList<Job> jobs = CreateArgsList(m_waiting, m_options.jobOptions);
    m_waiting.clear();
    for (const Job& job : jobs) {
        m_outputs.insert(job.output);
    }
    if (m_options.listJobs) {
        listJobs(jobs);
        return;
    }
    m_printer.start(jobs, m_options.runSettings);
    m_runner.ExecuteJobsList(jobs, m_options.runSettings);
}

// A printed line is out of the watch's hands: it may run anywhere, at any time, so a file
// changed or found again later (a relisting after an overflow) gets no second line to run beside
// the first (with --overwrite, two conversions of one output).
void CliWatch::listJobs(const QList<Job>& jobs) {
    for (const Job& job : jobs) {
        m_listedInputs.insert(job.input);
    }
    JobListWriter::print(stdout, jobs, m_options, m_printer);
}

void CliWatch::onRunFinished(const RunSummary& summary) {
    m_printer.runFinished(summary);
    if (m_ending) {
        m_loop.exit(*m_ending);
    } else {
        startNextRun();
    }
}

// As CliRun: the first signal stops the run in order, a second ends it at once (the runner's
// destructor still removes the partial files).
void CliWatch::onTerminationSignal() {
    if (m_ending) {
        m_loop.exit(*m_ending);
        return;
    }
    end(ExitInterrupted);
}

void CliWatch::end(ExitStatus status) {
    if (m_ending) {
        return;
    }
    m_ending = status;
    if (m_runner.isRunning()) {
        m_runner.stop();
    } else {
        m_loop.exit(status);
    }
}

} // namespace Reelprep
