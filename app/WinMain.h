#pragma once

namespace Reelprep {

// Starts Reelprep: opens the main window and runs the event loop until it is closed. Qt takes
// its own options (such as -platform) from the arguments; the rest are folders and MP4 files
// to put in the list, as a file manager passes them. Returns 0; --help, --version and an
// unknown option end the program in the parser, before any window is made.
int WinMain(int& argc, char** argv);

} // namespace Reelprep
