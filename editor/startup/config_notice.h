// What the editor tells, once at start, when its configuration file cannot
// be read: a folder or a file without the right to read it gives an empty
// editor, and a "/I:" path that the switch cut at a "/" names another file.
// The profile functions never write over a file they cannot read, so the
// file stays as it was. Otherwise, when lines of the file are ignored or cut
// as it loads, one line says how many and that `zelta-cli check` lists them.
#pragma once

#include <string>

#include "editor/startup/command_line.h"

namespace zelta::app {

inline constexpr const char* kConfigNoticeCaption = "Configuration file not read";
inline constexpr const char* kConfigNoticeButton = " I see ";
inline constexpr const char* kLoadNoticeCaption = "Lines ignored";

// Why the file that config_path names cannot be read ("it is a folder",
// "Permission denied", ...); empty when it can be, or when there is none yet
// (a first start).
std::string ConfigReadProblem(const std::string& config_path);

// The message box text for the command line's configuration file; empty
// when there is nothing to tell.
std::string ConfigNoticeText(const CommandLine& line);

// The one line that says how many lines of the file that config_path names
// are ignored or cut as it loads (config::CountLoadProblems, what
// `zelta-cli check` lists); empty when none are, or when the file cannot be
// read.
std::string LoadNoticeText(const std::string& config_path);

// Shows ConfigNoticeText, or else LoadNoticeText, in a message box and on
// standard error; false, showing nothing, when there is nothing to tell.
bool NoticeConfigProblem(const CommandLine& line);

}  // namespace zelta::app
