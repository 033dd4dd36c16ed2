// The editor's command line.
//
// The switches "/NO3D", "/I:" and "/M:" are found anywhere in the argument
// text (the arguments joined by blanks), in any letter case. The text is
// upper-cased first, so their values come out in upper case; a value runs to
// the next "/" or the end, blanks around it removed. Because Linux paths hold
// "/" and letter case matters in them, the long options take their value as
// it stands and win over the switches:
//   --ini PATH        the configuration file (also --ini=PATH)
//   --map NAME        the start map (also --map=NAME)
//   --no-3d           no 3-D look
//   --keyboard NAME   the keyboard backend: auto, x11, evdev or sim
//   --autostart on|off  start the editor at login, or not (and end)
//   --help, --version
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelta::app {

struct CommandLine {
    std::string config_path;               // ConfigPath
    std::optional<std::string> start_map;  // StartMap
    bool use_3d = true;                    // Use3D
    std::string keyboard = "auto";
    bool help = false;
    bool version = false;
    // Set by --autostart: write (true) or remove (false) the login entry.
    std::optional<bool> autostart;
    std::string error;  // not empty: the line is refused
    // Not empty when "/I:" ended its path at a "/" inside it: the text the
    // user gave after "/I:" (as typed), of which config_path is the cut part.
    std::string config_cut;
};

// Longest value the switches and options take; a longer one is refused
// rather than cut, since a cut path names another file.
inline constexpr std::size_t kMaxSwitchValue = 80;

// Reads the arguments after the program name. An empty "/I:" value, or none,
// gives "ZELTA.INI"; an empty "/M:" value gives no start map.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The text printed for --help.
std::string CommandLineHelp();

}  // namespace zelta::app
