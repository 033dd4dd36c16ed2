// zelta-cli check: loads a configuration file exactly as the library does and
// shows a person what came of it, line by line where something was lost.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/texts.h"
#include "common/windows1252.h"
#include "hooklib/core/dead_key.h"
#include "hooklib/core/keycodes.h"
#include "hooklib/core/loader.h"
#include "hooklib/core/maptable.h"
#include "hooklib/core/schema.h"
#include "hooklib/library/snapshot_reader.h"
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

struct Problem {
    int line;
    std::string section;
    std::string what;
    std::string reason;
};

const char* Reason(LoadIssue issue) {
    switch (issue) {
        case LoadIssue::kMapListCut:
            return "the map list is too long for its buffer; this name is cut";
        case LoadIssue::kTooManyMaps:
            return "only the first 100 maps are loaded";
        case LoadIssue::kKeyListCut:
            return "the section's keys are too many for the buffer; this key is cut";
        case LoadIssue::kInvalidKeyCode:
            return "not a key code, ignored";
        case LoadIssue::kUnmappableKey:
            return "scan byte 255 cannot be mapped, ignored";
        case LoadIssue::kValueCut:
            return "value longer than 79 characters, cut to 79";
        case LoadIssue::kTextCutAtByte:
            return "a digit escape of code 0 or 1 ends the text there";
        case LoadIssue::kMapFull:
            return "the map is full (3,267 bytes), key dropped";
        case LoadIssue::kShadowed:
            return "an earlier key has the same combination; this one is never used";
        case LoadIssue::kTargetCut:
            return "target name longer than 16 characters, cut to 16";
    }
    return "";
}

class Collector final : public LoadObserver {
  public:
    explicit Collector(const profile::Snapshot& file) : file_(file) {}

    void Note(const LoadNote& note) override {
        problems.push_back(Problem{LineOf(note), note.section, note.key, Reason(note.issue)});
    }

    std::vector<Problem> problems;

  private:
    int LineOf(const LoadNote& note) const {
        const profile::Section* section = file_.FindSection(note.section);
        if (section == nullptr) return 0;
        if (note.position >= 0 &&
            static_cast<std::size_t>(note.position) < section->entries.size()) {
            const profile::Entry& entry = section->entries[note.position];
            if (EqualNames(entry.key.c_str(), note.key)) return entry.line;
        }
        const profile::Entry* entry = file_.FindEntry(note.section, note.key);
        return entry != nullptr ? entry->line : section->line;
    }

    const profile::Snapshot& file_;
};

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

bool IsKnownSection(const MapTable& table, const std::string& name) {
    for (const char* fixed :
         {config::kSectionMaps, config::kSectionSelectors, config::kSectionSettings}) {
        if (EqualNames(name.c_str(), fixed)) return true;
    }
    for (unsigned i = 1; i <= table.count; ++i) {
        if (EqualNames(name.c_str(), table.names[i])) return true;
    }
    return false;
}

void AddFileProblems(const profile::Snapshot& file, const MapTable& table,
                     std::vector<Problem>& problems) {
    for (const auto& [line, text] : file.unparsed()) {
        problems.push_back(Problem{line, "", text, "not a section, key=value or comment; ignored"});
    }
    for (const profile::Section& section : file.sections()) {
        if (!IsKnownSection(table, section.name)) {
            problems.push_back(Problem{section.line, section.name, "[" + section.name + "]",
                                       "no MAPS key names this section; ignored"});
        }
    }
}

// Names as the profile functions compare them: the case of a to z aside.
std::string FoldedName(const std::string& name) {
    std::string folded = name;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Readers see the first line of a key, across every section of one name:
// a later line of the same key is never read.
void AddDuplicateLines(const profile::Snapshot& file, const MapTable& table,
                       std::vector<Problem>& problems) {
    struct FirstLine {
        int line;
        int header;  // of the section that holds it
    };
    std::map<std::string, std::map<std::string, FirstLine>> seen;  // by section, by key
    std::map<std::string, int> first_header;
    for (const profile::Section& section : file.sections()) {
        // What a section of its own would not load is reported once already.
        if (!IsKnownSection(table, section.name)) continue;
        std::string name = FoldedName(section.name);
        first_header.try_emplace(name, section.line);
        std::map<std::string, FirstLine>& keys = seen[name];
        for (const profile::Entry& entry : section.entries) {
            auto [first, inserted] =
                keys.try_emplace(FoldedName(entry.key), FirstLine{entry.line, section.line});
            if (inserted) continue;
            std::string where = "line " + std::to_string(first->second.line);
            if (first->second.header != section.line) {
                where += ", in the earlier [" + section.name + "] section of line " +
                         std::to_string(first->second.header);
            }
            std::string reason =
                EqualNames(section.name.c_str(), config::kSectionMaps)
                    ? "the map is listed already on " + where + "; this line is never read"
                    : "the key is written already on " + where + "; this line is never read";
            problems.push_back(Problem{entry.line, section.name, entry.key, reason});
        }
    }
}

void PrintProblems(std::vector<Problem>& problems) {
    std::printf("Ignored or cut:\n");
    if (problems.empty()) {
        std::printf("  nothing\n");
        return;
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    for (const Problem& p : problems) {
        std::printf("  line %d", p.line);
        if (!p.section.empty()) std::printf(" [%s]", ForTerminal(p.section).c_str());
        std::printf(" %s: %s\n", ForTerminal(p.what).c_str(), p.reason.c_str());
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
    std::printf("Configuration file: %s\n\n", path.c_str());

    MapTable table;
    Collector collector(*file);
    LoadMaps(table, SnapshotReader(*file), &collector);
    PrintMaps(table);
    std::printf("\n");
    PrintSelectors(table);
    std::printf("\n");
    PrintDeadKeys(table);
    std::printf("\n");
    AddFileProblems(*file, table, collector.problems);
    AddDuplicateLines(*file, table, collector.problems);
    PrintProblems(collector.problems);
    bool clean = collector.problems.empty();
    ClearMapTable(table);
    StoreMap(table, 0, nullptr);
    return clean ? 0 : 1;
}

}  // namespace zelta::cli
