// zelta-cli check: loads a configuration file exactly as the library does and
// shows a person what came of it, line by line where something was lost.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/texts.h"
#include "common/utf8.h"
#include "common/windows1252.h"
#include "config/app_rules_report.h"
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

// A terminal wants UTF-8: a Windows-1252 text is converted (its five
// undefined bytes shown as U+FFFD), and in a UTF-8 text bytes that are not
// UTF-8 are.
std::string ForTerminal(std::string_view text, TextEncoding encoding) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (encoding == TextEncoding::kWindows1252) {
            char32_t u = Windows1252ToUnicode(static_cast<unsigned char>(text[at++]));
            char utf8[kMaxUtf8Length];
            std::size_t length = u == 0 ? 0 : EncodeUtf8(u, utf8);
            out += length == 0 ? kReplacement : std::string_view(utf8, length);
            continue;
        }
        Utf8Char c = DecodeUtf8(text.substr(at));
        out += c.valid ? text.substr(at, c.length) : kReplacement;
        at += c.length;
    }
    return out;
}

// The text shown in a column of width characters, padded with spaces.
std::string Padded(const std::string& shown, std::size_t width) {
    std::size_t count = CountUtf8(shown);
    return count >= width ? shown : shown + std::string(width - count, ' ');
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
        std::printf("  %3u  %s %u key%s\n", i,
                    Padded(ForTerminal(table.names[i], table.encoding), 16).c_str(), keys,
                    keys == 1 ? "" : "s");
    }
}

void PrintSelectors(const MapTable& table) {
    std::printf("Selectors:\n");
    bool any = false;
    ForEachEntry(table.maps[0], [&](std::uint8_t scan, unsigned mods, const std::string& text) {
        any = true;
        auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        std::string target =
            text.substr(0, BytesOfChars(bytes, text.size(), kNameCapacity, table.encoding));
        std::uint8_t number = IndexByMap(table, target.c_str());
        std::printf("  %-8s -> %s", KeyCodeText(scan, mods).c_str(),
                    ForTerminal(target, table.encoding).c_str());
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
            auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
            DeadKeyValue value =
                ParseDeadKey(text.data(), text.size(),
                             BytesOfChars(bytes, text.size(), kNameCapacity, table.encoding));
            if (!value.dead) return;
            any = true;
            std::string target(value.map, value.map_length);
            std::string rest(value.default_text, value.default_length);
            std::uint8_t number = IndexByMap(table, target.c_str());
            std::printf("  %s %-8s -> ",
                        Padded(ForTerminal(table.names[i], table.encoding), 16).c_str(),
                        KeyCodeText(scan, mods).c_str());
            if (number == 0) {
                std::printf("%s (no such map: types the whole text)\n",
                            ForTerminal(target, table.encoding).c_str());
            } else {
                std::printf("map %u %s, default \"%s\"\n", number,
                            ForTerminal(target, table.encoding).c_str(),
                            ForTerminal(rest, table.encoding).c_str());
            }
        });
    }
    if (!any) std::printf("  none\n");
}

// A text of the file as shown in a listing: its first kShownLineLength
// characters, and the length of a longer one.
std::string ShownText(const std::string& text, TextEncoding encoding) {
    std::string shown = ForTerminal(text, encoding);
    std::size_t length = CountUtf8(shown);
    if (length <= config::kShownLineLength) return shown;
    auto bytes = reinterpret_cast<const std::uint8_t*>(shown.data());
    shown.resize(BytesOfChars(bytes, shown.size(), config::kShownLineLength, TextEncoding::kUtf8));
    return shown + "... (" + std::to_string(length) + " characters)";
}

// What a rule gives, as its line in the listing.
void PrintAppRule(const config::AppRuleLine& rule, const MapTable& table) {
    std::printf("  line %d  %s -> ", rule.line, ShownText(rule.pattern, table.encoding).c_str());
    if (rule.map < 0) {
        std::printf("%s (ignored)\n", ShownText(rule.value, table.encoding).c_str());
        return;
    }
    std::printf("%s", ForTerminal(table.names[rule.map], table.encoding).c_str());
    if (rule.map != 0) std::printf(" (map %d)", rule.map);
    if (rule.shadowed_by != 0) std::printf(", never used: line %d comes first", rule.shadowed_by);
    std::printf("\n");
}

// Each line as it is walked: a section of millions of lines needs no list.
void PrintApplications(const profile::Snapshot& file, const MapTable& table) {
    std::printf("Applications:\n");
    config::AppRuleLines rules(file, table);
    bool any = false;
    for (config::AppRuleLine rule; rules.Next(rule); any = true) PrintAppRule(rule, table);
    if (!any) std::printf("  none\n");
}

// A line's text as shown: what the report kept of it, and the length of a
// longer one, so that a huge line is named without being echoed.
std::string Shown(const config::LoadProblem& problem, TextEncoding encoding) {
    std::string shown = ForTerminal(problem.what, encoding);
    if (problem.length > CountUtf8(shown)) {
        shown += "... (" + std::to_string(problem.length) + " characters)";
    }
    return shown;
}

void PrintProblem(const config::LoadProblem& p, TextEncoding encoding) {
    std::printf("  line %d", p.line);
    if (!p.section.empty()) std::printf(" [%s]", ForTerminal(p.section, encoding).c_str());
    std::printf(" %s: %s\n", Shown(p, encoding).c_str(),
                ForTerminal(p.reason, TextEncoding::kUtf8).c_str());
}

// Each as it is found: a file of millions of ignored lines needs no list of
// them. Returns how many there were.
std::size_t PrintProblems(const profile::Snapshot& file, const MapTable& table,
                          std::vector<config::LoadProblem> notes) {
    std::printf("Ignored or cut:\n");
    std::size_t count = config::VisitLoadProblems(
        file, table, std::move(notes),
        [&](const config::LoadProblem& problem) { PrintProblem(problem, table.encoding); });
    if (count == 0) std::printf("  nothing\n");
    return count;
}

// The file's encoding and what says so.
void PrintEncoding(const profile::Snapshot& file) {
    config::EncodingMarks marks = config::ReadEncodingMarks(file);
    if (marks.encoding == TextEncoding::kWindows1252) {
        std::printf("encoding: Windows-1252\n");
    } else if (marks.byte_order_mark) {
        std::printf("encoding: UTF-8 (byte order mark)\n");
    } else {
        std::printf("encoding: UTF-8 (%s=%s)\n", kKeyEncoding,
                    ForTerminal(marks.value, TextEncoding::kUtf8).c_str());
    }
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
    std::printf("Configuration file: %s\n", path.c_str());
    PrintEncoding(*file);
    std::printf("\n");

    MapTable table;
    std::vector<config::LoadProblem> notes = config::LoadWithNotes(*file, table);
    PrintMaps(table);
    std::printf("\n");
    PrintSelectors(table);
    std::printf("\n");
    PrintDeadKeys(table);
    std::printf("\n");
    PrintApplications(*file, table);
    std::printf("\n");
    bool clean = PrintProblems(*file, table, std::move(notes)) == 0;
    ReleaseMapTable(table);
    return clean ? 0 : 1;
}

}  // namespace zelta::cli
