// What zelta-cli run prints when the library wakes it: the name of the map
// that became current, by a selector or by an application rule.
#pragma once

#include <string>

namespace zelta::cli {

// A name or pattern of the loaded file, as UTF-8 for the terminal.
std::string ForTerminal(const char* text);

// The current map's name when a selector or an application rule changed the
// map since the last call, followed by " (rule PATTERN)" when a rule gave it;
// "" when nothing changed. Reads and clears both flags (GETSTATUS).
// REQUIRES: the library is installed.
std::string MapAnnouncement();

}  // namespace zelta::cli
