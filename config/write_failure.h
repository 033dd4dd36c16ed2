// The write-failure notice of the configuration operations.
//
// The operations of this folder report a failed write at the few places where
// the user must hear of it, and then carry on. How the user hears of it
// depends on the program: the editor installs its message box, a command-line
// tool prints a line.
//
// Thread safety: install the reporter once at start, before any operation
// runs; the operations call it on their own thread.
#pragma once

#include <functional>

namespace zelta::config {

// Receives the name of the file that could not be written.
using WriteFailureReporter = std::function<void(const char* file)>;

// Installs reporter and returns the one it replaces. An empty reporter
// restores the default, which prints one line to standard error.
WriteFailureReporter SetWriteFailureReporter(WriteFailureReporter reporter);

// Tells the user through the installed reporter that file could not be written.
void NoticeWriteFailure(const char* file);

}  // namespace zelta::config
