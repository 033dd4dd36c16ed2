// The editor program from start to exit.
#pragma once

namespace zelta::app {

// Reads the command line, lets only one copy run per user, sets up the main
// window (which installs the hook) and runs until the window is closed.
// SIGTERM, SIGINT and SIGHUP end it as that close does, also while a box or
// dialog waits for the user (closed as Escape would close it) and while the
// notices at start are shown.
// Returns the exit code: 0, also for a second copy and after a version
// mismatch; 1 without a display (or one that cannot be opened) or when the
// keyboard backend named on the command line is not built in; 2 for a
// refused command line.
int RunEditor(int argc, char** argv);

}  // namespace zelta::app
