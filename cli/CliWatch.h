#pragma once

#include "CliOptions.h"
#include "ExitStatus.h"
#include "FolderListing.h"
#include "FolderWatch.h"
#include "InputFile.h"
#include "SettledFiles.h"
#include "StatusPrinter.h"
#include "TerminationSignals.h"
#include "engine/JobRunner.h"

#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QSet>
#include <optional>

namespace Reelprep {

// reelprep-cli --watch: converts each video file that appears in the watched folder (and below,
// when recursive) once it is complete, and, unless new-only, those already there. Files are
// taken as a normal run takes a folder's (FolderListing), their jobs built by CreateArgsList
// and run by the engine's JobRunner, one table at a time, so no more conversions run at once
// than the settings allow; files that settle meanwhile wait for the next table. The run's own
// outputs never become inputs. With --list-jobs nothing is run: each table's job lines are
// printed on standard output as its files settle (JobListWriter), and a file's lines once per
// watch. A recording a camera split is taken when the last of its parts to settle has. Ends on
// SIGINT, SIGTERM or SIGHUP as CliRun does (exit 130), or when the watched folder goes away (exit
// 1). Main thread only; exec() blocks in an event loop of its own.
class CliWatch {
public:
    CliWatch(const CliOptions& options, StatusPrinter& printer, QFile& log);

    ExitStatus exec();

private:
    void onFileWritten(const QString& path);
    void onFolderAdded(const QString& folder);
    void onOverflowed();
    void onFolderGone(const QString& folder);
    void onSettled(const QStringList& paths);
    // The recording of `folder` that `path` is a part of, taken once none of its parts waits
    // any longer; nullptr while one does, or for a file the listing does not take.
    static const InputFile* settledRecording(const QList<InputFile>& folder, const QString& path,
                                             const SettledFiles& settled);
    void onTerminationSignal();
    void onRunFinished(const RunSummary& summary);
    // Every file a listing of `folder` takes, to wait out its quiet period; what it leaves out
    // with a reason is said.
    void takeListed(const QString& folder, const FolderListing::Options& listing);
    void startNextRun();
    void listJobs(const QList<Job>& jobs);
    // Ends the watch with `status`, once a run under way has stopped.
    void end(ExitStatus status);

    const CliOptions& m_options;
    StatusPrinter& m_printer;
    QString m_folder; // absolute
    FolderListing::Options m_listing;
    QEventLoop m_loop;
    FolderWatch m_watch;
    SettledFiles m_settled;
    JobRunner m_runner;
    TerminationSignals m_signals;
    QList<InputFile> m_waiting;
    QSet<QString> m_outputs;      // every output this watch's jobs write
    QSet<QString> m_listedInputs; // with --list-jobs: every input whose lines were printed
    std::optional<ExitStatus> m_ending;
};

} // namespace Reelprep
