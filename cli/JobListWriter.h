#pragma once

#include "CliOptions.h"
#include "Job.h"
#include "StatusPrinter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace Reelprep {

// The job list of --list-jobs: one sh command line per job (with --decode-once, per file),
// each running that job (or that file's jobs) alone through reelprep-cli with all its checks, so
// any line may run on any host that sees the same paths, in any order, even twice at once. A
// recording in parts names them all after "--", in order, and is taken as one again.
// lines() and shellWord() are pure functions; print() writes the lines out.
class JobListWriter {
public:
    // Writes the lines of the jobs that can run to `stream` and flushes it at once, so that a
    // reader at the other end of a pipe (GNU parallel, a loop of sbatch) can start them while
    // this process goes on; each job that cannot run is left out with its reason through
    // `problems`. False when one was left out. Lines start reelprep-cli by this program's path.
    static bool print(std::FILE* stream, const QList<Job>& jobs, const CliOptions& options,
                      StatusPrinter& problems);

    // `program`: reelprep-cli's absolute path, as each line starts it.
    static QStringList lines(const QString& program, const QList<Job>& jobs,
                             const CliOptions& options);

    // `text` as one sh word that stays on one line: as it is when it holds only characters sh
    // gives no meaning (letters, digits, "_./=:,+@%-"), else in single quotes, each ' as '\''
    // and each run of line breaks as "$(printf '\n...%s' 'rest')", since a line break inside
    // quotes would split the job list's line. `text` must not end in a line break (an input
    // path ends in ".mp4"; a program path in its name).
    static QString shellWord(const QString& text);
};

} // namespace Reelprep
