// The subcommands of zelta-cli. Each takes the arguments after its own word
// and returns the process's exit code.
#pragma once

#include <string>

namespace zelta::cli {

int CheckCommand(int argc, char** argv);
int SimulateCommand(int argc, char** argv);
int RunCommand(int argc, char** argv);
int ExportCommand(int argc, char** argv);
int ImportCommand(int argc, char** argv);
int UpgradeCommand(int argc, char** argv);
int ConvertCommand(int argc, char** argv);
int TypeCommand(int argc, char** argv);

// Takes "--ini PATH" (or "--ini=PATH") out of the arguments; the default is
// the library's "ZELTA.INI". Returns false, with a message on stderr, when
// the option lacks its value.
bool TakeIniOption(int& argc, char** argv, const char*& ini);

// Why the file at path cannot serve as a configuration or map exchange file,
// or an empty text when it can: what is there must be a plain file that can
// be read; nothing there is fine when missing_ok. Never blocks: a FIFO is
// refused without waiting for a writer, and no device is opened.
std::string UnusableFile(const std::string& path, bool missing_ok);

enum class FileUse {
    kRead,          // must be there
    kReadOrCreate,  // is created when missing
};
// UnusableFile for a file named by the user (as the profile functions resolve
// it); false, with a message on stderr naming the command, when unusable.
bool UsableFile(const char* command, const char* file, FileUse use);

}  // namespace zelta::cli
