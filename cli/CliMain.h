#pragma once

namespace Reelprep {

// reelprep-cli: reads the command line, gathers the MP4 files its PATHs stand for, builds the
// job table as the window does, then runs it (or, with --list-jobs, prints one command per job
// on standard output), or, with --watch, keeps converting what appears in a folder (CliWatch).
// Reports on standard error. Returns the exit status (see ExitStatus.h).
int CliMain(int& argc, char** argv);

} // namespace Reelprep
