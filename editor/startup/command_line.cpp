/*
 * Turns the argument words into a CommandLine in two passes. The long options are taken first,
 * word by word; the remaining words are joined by blanks and searched for the slash switches. The
 * values of --ini, --map and --no-3d are held apart until the switches have been read and are then
 * laid over them, so a long option wins wherever it stands. Problems are reported only through the
 * error text, and the first one found is kept.
 */
#include "editor/startup/command_line.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/texts.h"
#include "hooklib/core/schema.h"

namespace zelta::app {

namespace {

// Changes ASCII letters only and never the length, so a position found in the upper-cased text is
// also valid in the typed text. ReadSwitches depends on that when it cuts config_cut out of typed.
void UpperCaseAscii(std::string& text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

// The value after the switch at position at: up to the first "/" found from
// the switch's letter on, or the end; blanks around it removed.
std::string SwitchValue(const std::string& text, std::size_t at, std::size_t switch_length) {
    std::size_t start = at + switch_length;
    // Searching from at + 1 skips the switch's own "/". In "/I:A.INI /M:X" with at 0, start is 3
    // and end is 9, which gives "A.INI " and, trimmed, "A.INI".
    std::size_t end = text.find('/', at + 1);
    std::string value =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<char> buffer(value.begin(), value.end());
    buffer.push_back('\0');
    TrimSpaces(buffer.data());
    return buffer.data();
}

// Where the next switch after position from begins in the upper-cased
// text, or its end.
std::size_t NextSwitch(const std::string& text, std::size_t from) {
    std::size_t next = text.size();
    // find gives npos, the largest size_t, for a switch that is absent, so min passes over it and
    // text.size() remains when none follows.
    for (const char* name : {"/I:", "/M:", "/NO3D"}) next = std::min(next, text.find(name, from));
    return next;
}

// The switches of the joined argument text.
void ReadSwitches(const std::string& typed, CommandLine& line) {
    std::string text = typed;
    UpperCaseAscii(text);
    line.use_3d = text.find("/NO3D") == std::string::npos;
    if (std::size_t at = text.find("/I:"); at != std::string::npos) {
        line.config_path = SwitchValue(text, at, 3);
        // A "/" that starts no switch was meant as part of the path.
        const std::size_t end = text.find('/', at + 1);
        // For "/I:maps/a.ini" config_path is "MAPS", while the "/" at 7 starts no switch, so
        // config_cut becomes "maps/a.ini". In "/I:A.INI /M:X" the "/" does start one, and
        // config_cut stays empty.
        if (end != std::string::npos && NextSwitch(text, end) != end) {
            std::string whole = typed.substr(at + 3, NextSwitch(text, end) - at - 3);
            std::vector<char> buffer(whole.begin(), whole.end());
            buffer.push_back('\0');
            TrimSpaces(buffer.data());
            line.config_cut = buffer.data();
        }
    }
    if (std::size_t at = text.find("/M:"); at != std::string::npos) {
        std::string map = SwitchValue(text, at, 3);
        if (!map.empty()) line.start_map = map;
    }
}

// --name VALUE or --name=VALUE at arguments[i]; advances i past the value.
bool TakeOption(const std::vector<std::string>& arguments, std::size_t& i, std::string_view name,
                std::string& value, std::string& error) {
    const std::string& word = arguments[i];
    // The size test comes first so that word[name.size()] exists. "--map=" is accepted with an
    // empty value.
    if (word.size() > name.size() && word.compare(0, name.size(), name) == 0 &&
        word[name.size()] == '=') {
        value = word.substr(name.size() + 1);
        return true;
    }
    if (word != name) return false;
    // A missing value still counts as a match: returning true ends the caller's chain of options,
    // so the word is not reported as unknown too.
    if (i + 1 == arguments.size()) {
        error = std::string(name) + " needs a value";
    } else {
        value = arguments[++i];
    }
    return true;
}

// A name missing here is refused during parsing and never reaches ZeltaSelectKeyboard, so a new
// backend belongs here as well as in the error text and the help.
bool KnownKeyboard(const std::string& name) {
    return name == "auto" || name == "x11" || name == "evdev" || name == "sim";
}

// Reads the long options into line; the other words make up the switch text.
std::string ReadLongOptions(const std::vector<std::string>& arguments, CommandLine& line,
                            std::optional<std::string>& ini, std::optional<std::string>& map,
                            bool& no_3d) {
    std::string text;
    for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
        std::string value;
        const std::string& word = arguments[i];
        if (TakeOption(arguments, i, "--ini", value, line.error)) {
            ini = value;
        } else if (TakeOption(arguments, i, "--map", value, line.error)) {
            map = value;
        } else if (TakeOption(arguments, i, "--keyboard", value, line.error)) {
            line.keyboard = value;
            // The error test keeps "needs a value" from being replaced by a complaint about an
            // empty keyboard name.
            if (line.error.empty() && !KnownKeyboard(value)) {
                line.error = "unknown keyboard \"" + value + "\" (auto, x11, evdev or sim)";
            }
        } else if (TakeOption(arguments, i, "--autostart", value, line.error)) {
            if (value == "on" || value == "off") {
                line.autostart = value == "on";
            } else if (line.error.empty()) {
                line.error = "--autostart takes on or off, not \"" + value + "\"";
            }
        } else if (word == "--no-3d") {
            no_3d = true;
        } else if (word == "--help" || word == "-h") {
            line.help = true;
        } else if (word == "--version") {
            line.version = true;
        } else if (word.rfind("--", 0) == 0) {
            // Must stay behind the known options, since it catches whatever else begins with "--".
            line.error = "unknown option " + word;
        } else {
            // Joining restores a value that the shell split: "/M:My" and "Map" become "/M:My Map",
            // which gives the start map "MY MAP".
            text += (text.empty() ? "" : " ") + word;
        }
    }
    return text;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::optional<std::string> ini;
    std::optional<std::string> map;
    bool no_3d = false;
    // ReadLongOptions runs first, as the argument, and its result is the text that ReadSwitches
    // searches.
    ReadSwitches(ReadLongOptions(arguments, line, ini, map, no_3d), line);
    if (ini) {
        line.config_path = *ini;
        // The cut path is no longer the one used, so ConfigNoticeText must not warn about it.
        line.config_cut.clear();
    }
    // An empty --map value also cancels a start map given with "/M:".
    if (map) line.start_map = map->empty() ? std::nullopt : map;
    if (no_3d) line.use_3d = false;
    if (line.error.empty() && (line.config_path.size() > kMaxSwitchValue ||
                               (line.start_map && line.start_map->size() > kMaxSwitchValue))) {
        line.error = "a configuration path or map name longer than 80 characters";
    }
    // Covers a path that was never given as well as an empty one from "/I:" or "--ini=".
    if (line.config_path.empty()) line.config_path = config::kDefaultConfigFile;
    return line;
}

std::string CommandLineHelp() {
    return "usage: zelta [/I:PATH] [/M:MAP] [/NO3D] [--ini PATH] [--map NAME] [--no-3d]\n"
           "             [--keyboard auto|x11|evdev|sim] [--autostart on|off] [--help]\n"
           "             [--version]\n"
           "The Mirla editor: edit keyboard maps and choose the current one.\n"
           "  /I:PATH, --ini PATH   configuration file (default ZELTA.INI in ~/.config/zelta)\n"
           "  /M:MAP,  --map NAME   map to make current at start\n"
           "  /NO3D,   --no-3d      plain controls, without the 3-D look\n"
           "  --keyboard NAME       how to reach the keyboard (default auto)\n"
           "  --autostart on|off    start the editor at login (with this configuration\n"
           "                        file), or no longer; then end\n"
           "The switches /I: and /M: upper-case their value and end it at the next \"/\";\n"
           "the long options take it as it stands.\n";
}

}  // namespace zelta::app
