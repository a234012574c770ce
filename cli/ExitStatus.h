#pragma once

namespace Reelprep {

// reelprep-cli's exit status, as --help and docs/command-line.md list it.
enum ExitStatus : int {
    ExitSuccess = 0,       // every job done or skipped, or nothing to do
    ExitFailure = 1,       // a job failed, a PATH could not be used, the run could not start,
                           // or a watched folder could not be watched or went away
    ExitUsageError = 2,    // the command line was wrong; nothing was done
    ExitInterrupted = 130, // SIGINT, SIGTERM or SIGHUP: the run was stopped as Stop stops it
};

} // namespace Reelprep
