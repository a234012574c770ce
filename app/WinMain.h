#pragma once

namespace Reelprep {

// Starts Reelprep: opens the main window and runs the event loop until it is closed.
// The arguments go to Qt only (for its own options such as -platform); the program has none.
// Always returns 0.
int WinMain(int& argc, char** argv);

} // namespace Reelprep
