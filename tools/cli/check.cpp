// zelta-cli check: loads a configuration file exactly as the library does and
// shows a person what came of it, line by line where something was lost.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/texts.h"
#include "common/windows1252.h"
#include "config/load_report.h"
#include "hooklib/core/dead_key.h"
#include "hooklib/core/keycodes.h"
#include "hooklib/core/loader.h"
#include "hooklib/core/maptable.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "tools/cli/commands.h"

namespace zelta::cli {

namespace {

// Texts in the file are Windows-1252; a terminal wants UTF-8.
std::string ForTerminal(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        char32_t u = Windows1252ToUnicode(c);
        if (u == 0) u = 0xFFFD;  // one of the five undefined bytes
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Walks a map's entries in order, with each text as a string.
template <typename F>
void ForEachEntry(const MapString* map, F&& visit) {
    if (map == nullptr) return;
    zelta::ForEachEntry(
        map->bytes, map->length,
        [&](std::uint8_t scan, unsigned m, const std::uint8_t* text, std::size_t n) {
            visit(scan, m, std::string(reinterpret_cast<const char*>(text), n));
        });
}

unsigned CountEntries(const MapString* map) {
    unsigned count = 0;
    ForEachEntry(map, [&](std::uint8_t, unsigned, const std::string&) { ++count; });
    return count;
}

std::string KeyCodeText(std::uint8_t scan, unsigned modifier_index) {
    char code[kKeyCodeCapacity];
    return CodeKey(code, scan, static_cast<std::uint8_t>(modifier_index));
}

void PrintMaps(const MapTable& table) {
    std::printf("Maps (%u):\n", table.count);
    if (table.count == 0) std::printf("  none\n");
    for (unsigned i = 1; i <= table.count; ++i) {
        unsigned keys = CountEntries(table.maps[i]);
        std::printf("  %3u  %-16s %u key%s\n", i, ForTerminal(table.names[i]).c_str(), keys,
                    keys == 1 ? "" : "s");
    }
}

void PrintSelectors(const MapTable& table) {
    std::printf("Selectors:\n");
    bool any = false;
    ForEachEntry(table.maps[0], [&](std::uint8_t scan, unsigned mods, const std::string& text) {
        any = true;
        std::string target = text.substr(0, kNameCapacity);
        std::uint8_t number = IndexByMap(table, target.c_str());
        std::printf("  %-8s -> %s", KeyCodeText(scan, mods).c_str(), ForTerminal(target).c_str());
        if (number != 0) {
            std::printf(" (map %u)\n", number);
        } else {
            std::printf(" (no such map: switches translation off)\n");
        }
    });
    if (!any) std::printf("  none\n");
}

void PrintDeadKeys(const MapTable& table) {
    std::printf("Dead keys:\n");
    bool any = false;
    for (unsigned i = 1; i <= table.count; ++i) {
        ForEachEntry(table.maps[i], [&](std::uint8_t scan, unsigned mods, const std::string& text) {
            DeadKeyValue value = ParseDeadKey(text.data(), text.size(), kNameCapacity);
            if (!value.dead) return;
            any = true;
            std::string target(value.map, value.map_length);
            std::string rest(value.default_text, value.default_length);
            std::uint8_t number = IndexByMap(table, target.c_str());
            std::printf("  %-16s %-8s -> ", ForTerminal(table.names[i]).c_str(),
                        KeyCodeText(scan, mods).c_str());
            if (number == 0) {
                std::printf("%s (no such map: types the whole text)\n",
                            ForTerminal(target).c_str());
            } else {
                std::printf("map %u %s, default \"%s\"\n", number, ForTerminal(target).c_str(),
                            ForTerminal(rest).c_str());
            }
        });
    }
    if (!any) std::printf("  none\n");
}

// A line's text as shown: what the report kept of it, and the length of a
// longer one, so that a huge line is named without being echoed.
std::string Shown(const config::LoadProblem& problem) {
    std::string shown = ForTerminal(problem.what);
    if (problem.length > problem.what.size()) {
        shown += "... (" + std::to_string(problem.length) + " characters)";
    }
    return shown;
}

void PrintProblem(const config::LoadProblem& p) {
    std::printf("  line %d", p.line);
    if (!p.section.empty()) std::printf(" [%s]", ForTerminal(p.section).c_str());
    std::printf(" %s: %s\n", Shown(p).c_str(), p.reason.c_str());
}

// Each as it is found: a file of millions of ignored lines needs no list of
// them. Returns how many there were.
std::size_t PrintProblems(const profile::Snapshot& file, const MapTable& table,
                          std::vector<config::LoadProblem> notes) {
    std::printf("Ignored or cut:\n");
    std::size_t count = config::VisitLoadProblems(file, table, std::move(notes), PrintProblem);
    if (count == 0) std::printf("  nothing\n");
    return count;
}

}  // namespace

int CheckCommand(int argc, char** argv) {
    const char* ini = config::kDefaultConfigFile;
    if (!TakeIniOption(argc, argv, ini)) return 2;
    if (argc != 0) {
        std::fprintf(stderr, "zelta-cli check: unexpected argument \"%s\"\n", argv[0]);
        return 2;
    }
    if (!UsableFile("check", ini, FileUse::kRead)) return 2;
    std::string path = profile::ResolvePath(ini);
    auto file = profile::Open(ini);
    std::printf("Configuration file: %s\n\n", path.c_str());

    MapTable table;
    std::vector<config::LoadProblem> notes = config::LoadWithNotes(*file, table);
    PrintMaps(table);
    std::printf("\n");
    PrintSelectors(table);
    std::printf("\n");
    PrintDeadKeys(table);
    std::printf("\n");
    bool clean = PrintProblems(*file, table, std::move(notes)) == 0;
    ClearMapTable(table);
    StoreMap(table, 0, nullptr);
    return clean ? 0 : 1;
}

}  // namespace zelta::cli
