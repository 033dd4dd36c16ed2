// The subcommands of zelta-cli. Each takes the arguments after its own word
// and returns the process's exit code.
#pragma once

namespace zelta::cli {

int CheckCommand(int argc, char** argv);
int SimulateCommand(int argc, char** argv);
int RunCommand(int argc, char** argv);
int ExportCommand(int argc, char** argv);
int ImportCommand(int argc, char** argv);
int UpgradeCommand(int argc, char** argv);

// Takes "--ini PATH" (or "--ini=PATH") out of the arguments; the default is
// the library's "ZELTA.INI". Returns false, with a message on stderr, when
// the option lacks its value.
bool TakeIniOption(int& argc, char** argv, const char*& ini);

}  // namespace zelta::cli
