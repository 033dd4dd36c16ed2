/*
 * Turns the map tool's requests into writes to the configuration file and returns an Outcome for
 * the window to show. Checks refuse with a text, and an empty Outcome lets the command go on.
 * Commands address sections and keys by map name, but Selectors entries are searched by the
 * library's map number, which holds only until the next reload. Numbers for the old order are
 * therefore looked up before LoadMaps, and the map to make current is looked up again after it.
 * RenameMap depends on this most: it copies, verifies, repoints, deletes, reloads and reselects.
 */
#include "editor/commands/map_commands.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "common/encoding.h"
#include "common/texts.h"
#include "common/utf8.h"
#include "config/copy_map_section.h"
#include "config/exchange_file.h"
#include "config/find_map_selector.h"
#include "config/key_list.h"
#include "config/map_names.h"
#include "config/write_failure.h"
#include "editor/commands/config_file.h"
#include "editor/commands/switch_map.h"
#include "hooklib/core/keycodes.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"

namespace zelta::app {

namespace {

using config::ExchangeFileCheck;
using config::ExchangeFileProblem;

constexpr const char* kCaption = "Mirla - Maptool";
constexpr const char* kOkButton = "OK";
constexpr const char* kMapExists = "That map exists!";
constexpr std::uint16_t kMapExistsMilliseconds = 1000;
// Bounds the clean-up of Selectors entries, should a delete not take.
constexpr int kMostSelectors = config::kSelectorKeysCapacity / 2;

Outcome Telling(std::string message) {
    Outcome outcome;
    outcome.message = MessageBoxText{kCaption, std::move(message), kOkButton};
    return outcome;
}

// Called after a command's writes, since the library has to read what they left in the file. Map
// numbers obtained earlier may name other maps afterwards.
Outcome Reloaded(Library& library) {
    library.LoadMaps();
    Outcome outcome;
    outcome.maps_reloaded = true;
    return outcome;
}

// A null value deletes the key, and a null key deletes the whole section; an empty value still
// makes an entry.
bool Write(const char* section, const char* key, const char* value, const std::string& file) {
    return WriteConfigValue(section, key, value, file);
}

// The texts end in a colon because RefuseFile puts the file's name on the line below. exporting
// changes the wording of two cases, not which problems are refused.
std::string ProblemText(const ExchangeFileCheck& check, bool exporting) {
    switch (check.problem) {
        case ExchangeFileProblem::kNone:
            return {};
        case ExchangeFileProblem::kMissing:
            return "There is no such file:";
        case ExchangeFileProblem::kFolder:
            return "This is a folder, not a map file:";
        case ExchangeFileProblem::kNotAFile:
            return "This is no ordinary file, so it holds no maps:";
        case ExchangeFileProblem::kUnreadable:
            return "Mirla cannot read this file (" + check.reason + "):";
        case ExchangeFileProblem::kEmpty:
            return "This file is empty; it holds no maps:";
        case ExchangeFileProblem::kBinary:
            return exporting ? "This is no map file (it is not text); Mirla leaves it alone:"
                             : "This is no map file (it is not text):";
        case ExchangeFileProblem::kNoMaps:
            return exporting ? "This file lists no maps, so it is no map file; Mirla leaves it "
                               "alone:"
                             : "This file lists no maps (it has no MAPS section):";
    }
    // Serves a value that has no case above. The switch has no default label, so a compiler can
    // warn when an enumerator is left out.
    return {};
}

// An accepted file gives an empty Outcome, whose Tells() is false; that is how a caller knows it
// may go on.
Outcome RefuseFile(const ExchangeFileCheck& check, const std::string& shown_name, bool exporting) {
    if (check.problem == ExchangeFileProblem::kNone) return {};
    return Telling("\r\n" + ProblemText(check, exporting) + "\r\n" + shown_name);
}

// Counts the write failures that the configuration operations tell of,
// passing each on to the notice the program installed.
class WriteFailureWatch {
  public:
    WriteFailureWatch() {
        // The reporter captures this, so the watch must stay at its address and outlive the writes
        // it counts. The call hands back the reporter it replaces.
        previous_ = config::SetWriteFailureReporter([this](const char* file) {
            ++failures_;
            // Without an earlier reporter there is nobody to pass the failure to, but it is still
            // counted.
            if (previous_) previous_(file);
        });
    }
    // Puts the earlier reporter back. Nested watches must end in reverse order, as locals do, or a
    // reporter of a dead watch would be installed again.
    ~WriteFailureWatch() { config::SetWriteFailureReporter(std::move(previous_)); }
    // A copy would leave the installed reporter pointing at the first object, and both destructors
    // would restore a reporter.
    WriteFailureWatch(const WriteFailureWatch&) = delete;
    WriteFailureWatch& operator=(const WriteFailureWatch&) = delete;
    int failures() const { return failures_; }

  private:
    config::WriteFailureReporter previous_;
    int failures_ = 0;
};

// Deletes every Selectors entry that names map index (the first one is all
// the editor ever writes; a hand-edited file may have more).
void DeleteSelectors(std::uint8_t index, const std::string& file) {
    // 0 stands for no map, so there are no entries to look for.
    if (index == 0) return;
    // Each pass finds one remaining entry and deletes it, which lets the next pass find another.
    // With two entries, the third pass gets an empty key and ends the loop.
    for (int i = 0; i < kMostSelectors; ++i) {
        char key[config::kKeyCodeCapacity];
        config::FindMapSelector(key, sizeof key, index, file.c_str());
        // A failed delete ends the loop too, since the next search would find the same key again.
        if (key[0] == '\0' || !Write(config::kSectionSelectors, key, nullptr, file)) return;
    }
}

// Points every Selectors entry that names map index at new_name.
void RepointSelectors(std::uint8_t index, const std::string& new_name, const std::string& file) {
    if (index == 0) return;
    // An entry that has been given new_name no longer matches the old map, so the next search
    // moves on to another. This needs the library to still know the old map under index, so it
    // must run before the reload.
    for (int i = 0; i < kMostSelectors; ++i) {
        char key[config::kKeyCodeCapacity];
        config::FindMapSelector(key, sizeof key, index, file.c_str());
        if (key[0] == '\0' || !Write(config::kSectionSelectors, key, new_name.c_str(), file)) {
            return;
        }
    }
}

// Whether MAPS of file lists name, however many maps stand before it.
bool Listed(const std::string& file, const std::string& name) {
    // Tests for the entry and not for its value, because NewMap and CopyMap list a map with an
    // empty value.
    return profile::Open(file.c_str())->FindEntry(config::kSectionMaps, name.c_str()) != nullptr;
}

// Whether section of file holds count valid key lines and MAPS lists it: a
// copy that arrived whole.
bool CopyArrived(const std::string& file, const std::string& section, std::uint16_t count) {
    // The MAPS entry and the keys are separate writes, so one can be there without the other. A
    // map without keys passes with 0 == 0 once it is listed.
    if (!Listed(file, section)) return false;
    std::uint16_t valid = 0;
    for (const std::string& name :
         config::ReadKeyNames(file.c_str(), section.c_str(), config::kSectionKeysCapacity)) {
        std::uint8_t scan = 0;
        std::uint8_t modifiers = 0;
        // DecodeKey returns 0 for a name it accepts; other lines are left out of the comparison.
        // If the copy reported 40 keys and the file holds 25, the result is false and RenameMap
        // keeps the old map.
        if (DecodeKey(name.c_str(), &scan, &modifiers) == 0) ++valid;
    }
    return valid == count;
}

// The renamed map moves to the end of the map order, so the maps after its
// old place move up: the current map is kept by its name, not by a number
// that now names another map.
std::string CurrentNameAfterRename(Library& library, const std::string& map,
                                   const std::string& new_name) {
    // Must run before the reload, while the number still belongs to the old order. With maps A, B,
    // C and B current as 2, renaming A to D gives B, C, D: number 2 is now C, but the name B finds
    // 1. An empty result means that no map was current.
    std::uint8_t current = library.Selected();
    if (current == 0) return {};
    std::string name = library.MapByIndex(current);
    return EqualNames(name.c_str(), map.c_str()) ? new_name : name;
}

// A UTF-8 name as a Windows-1252 window shows it: "?" for each character
// Windows-1252 lacks, or for bytes that are not UTF-8.
std::string ShownInWindows1252(std::string_view name) {
    std::string shown;
    while (!name.empty()) {
        // The loop advances by c.length, so it needs a length of at least 1 even for bytes that do
        // not decode.
        const Utf8Char c = DecodeUtf8(name);
        const Windows1252Text one = Utf8ToWindows1252(name.substr(0, c.length));
        // For the name "a€Ж" this appends "a", the single byte Windows-1252 has for the euro sign,
        // and "?" for the Cyrillic letter.
        shown += c.valid && one.misfits.empty() ? one.bytes : "?";
        name.remove_prefix(c.length);
    }
    return shown;
}

}  // namespace

Outcome RefuseMapName(const std::string& name, TextEncoding encoding) {
    if (config::IsStorableMapName(name.c_str(), encoding)) return {};
    // A reserved section name gets its own text, because the advice on length and characters would
    // not explain the refusal.
    return Telling(config::IsReservedSectionName(name.c_str())
                       ? "\r\n\"" + name +
                             "\" is a section of the configuration file, not a map.\r\n\r\n" +
                             "Please give another name."
                       : "\"" + name + "\" cannot be a map name.\r\n" +
                             "Use up to 15 characters; no [ ] = or control characters, no "
                             "spaces at the ends, no ; or # in front.");
}

Outcome RefuseNewMapName(const std::string& file, Library& library, const std::string& name) {
    Outcome outcome = RefuseMapName(name, library.Encoding());
    // A name that cannot be stored is refused before the lookups, so the outcome carries either
    // the message or the info box, not both.
    if (outcome.Tells()) return outcome;
    if (library.IndexByMap(name.c_str()) != 0 || Listed(file, name)) {
        outcome.info = InfoBoxText{kMapExists, kMapExistsMilliseconds};
    }
    return outcome;
}

Outcome RefuseImportFile(const std::string& path, const std::string& shown_name) {
    return RefuseFile(config::CheckImportFile(path.c_str()), shown_name, false);
}

Outcome RefuseExportFile(const std::string& path, const std::string& shown_name) {
    return RefuseFile(config::CheckExportFile(path.c_str()), shown_name, true);
}

Outcome RefuseEmptyMap(const std::string& file, const std::string& map, const char* what) {
    // Here a key line counts whether or not DecodeKey would accept it, unlike in CopyArrived.
    if (!config::ReadKeyNames(file.c_str(), map.c_str(), config::kSectionKeysCapacity).empty()) {
        return {};
    }
    return Telling("\r\n" + map + " holds no keys: there is nothing to " + what + ".");
}

std::vector<std::string> ImportableMaps(const std::string& path) {
    return config::ReadKeyNames(path.c_str(), config::kSectionMaps, config::kUtf8MapListCapacity);
}

std::vector<ImportableMap> ImportableMapsShown(const std::string& path, TextEncoding encoding) {
    const auto snapshot = profile::Open(path.c_str());
    // If the file gives no snapshot, its names are taken to be in the window's encoding already
    // and pass through unconverted.
    const TextEncoding listed_in = snapshot ? config::EncodingOfBytes(snapshot->bytes()) : encoding;
    std::vector<ImportableMap> maps;
    for (std::string& name : ImportableMaps(path)) {
        std::string shown = name;
        if (listed_in == TextEncoding::kWindows1252 && encoding == TextEncoding::kUtf8) {
            shown = Windows1252ToUtf8(name);
        } else if (listed_in == TextEncoding::kUtf8 && encoding == TextEncoding::kWindows1252) {
            shown = ShownInWindows1252(name);
        }
        // listed keeps the bytes of the file and is the name to look the map up by; shown is for
        // display only. Conversion to Windows-1252 can make two names look alike: "Ж1" and "Я1"
        // both show as "?1".
        maps.push_back({std::move(name), std::move(shown)});
    }
    return maps;
}

std::optional<ImportObstacle> FindImportObstacle(const std::string& file, const std::string& source,
                                                 const std::string& map, const std::string& shown) {
    const std::vector<config::CopyObstacle> obstacles =
        config::MapCopyObstacles(source.c_str(), map.c_str(), file.c_str());
    if (obstacles.empty()) return std::nullopt;
    // Only the first obstacle is told, so another may turn up once this one is out of the way.
    const config::CopyObstacle& first = obstacles.front();
    const std::string where = "line " + std::to_string(first.line) + " of the map file";
    // Code 0 means there is no character to name, because the line did not decode. Converting the
    // configuration file would not help, so misfit stays false.
    if (first.what.code == 0) {
        return ImportObstacle{false,
                              {kCaption,
                               "\r\nThe map " + shown + " was not imported: " + where +
                                   " is not UTF-8, as the file says its texts are.",
                               kOkButton}};
    }
    char code[16];
    // Pads to four digits and grows when needed: 0x416 gives U+0416, 0x1F600 gives U+1F600. Even
    // eight digits fit in code with the terminator.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(first.what.code));
    return ImportObstacle{true,
                          {kCaption,
                           "\r\nThe map " + shown + " was not imported: it holds " + code + " (" +
                               where + "), which the configuration file's Windows-1252 lacks.",
                           kOkButton}};
}

Outcome ConvertedToUtf8(const std::string& file, Library& library) {
    library.LoadMaps();
    LoadedConfigFile(file);
    Outcome outcome;
    outcome.maps_reloaded = true;
    outcome.refresh = {ViewPart::kAll};
    return outcome;
}

MessageBoxText RemoveQuestion(const std::string& map) {
    return {"Are You Sure ?",
            "\r\n\r\nYou will permanently lose all the information coded in " + map,
            "Remove,No. Just kidding"};
}

Outcome NewMap(const std::string& file, Library& library, const std::string& name) {
    // The value is empty but not null: a null one would delete the entry instead of making it.
    bool failed = !Write(config::kSectionMaps, name.c_str(), "", file);
    Outcome outcome = Reloaded(library);
    outcome.write_failed = failed;
    return outcome;
}

Outcome RemoveMap(const std::string& file, Library& library, const std::string& map) {
    // Comes before the reload, since the search needs the number the library still has for this
    // map.
    DeleteSelectors(library.IndexByMap(map.c_str()), file);
    bool failed = !Write(map.c_str(), nullptr, nullptr, file);
    Write(config::kSectionMaps, map.c_str(), nullptr, file);
    Outcome outcome = Reloaded(library);
    // The maps after the removed one have moved up, so a number kept from before could now name a
    // neighbour; 0 leaves none current.
    SwitchMap(library, 0);
    outcome.write_failed = failed;
    return outcome;
}

Outcome ImportMap(const std::string& file, Library& library, const std::string& source,
                  const std::string& map, const std::string& new_name) {
    // The copy tells of its own failed writes through the reporter, so write_failed stays unset
    // here.
    config::CopyMapSection(source.c_str(), map.c_str(), file.c_str(), new_name.c_str());
    return Reloaded(library);
}

Outcome ExportMap(const std::string& file, Library& library, const std::string& map,
                  const std::string& target, const std::string& new_name) {
    config::CopyMapSection(file.c_str(), map.c_str(), target.c_str(), new_name.c_str());
    // Exported into the configuration file itself: its maps changed.
    if (config::SameFile(target.c_str(), file.c_str())) return Reloaded(library);
    return {};
}

Outcome RenameMap(const std::string& file, Library& library, const std::string& map,
                  const std::string& new_name) {
    // Installed before the first write, so that failures() covers the copy as well as the MAPS
    // entry.
    WriteFailureWatch watch;
    std::uint16_t count =
        config::CopyMapSection(file.c_str(), map.c_str(), file.c_str(), new_name.c_str());
    // A map without keys has nothing to copy, so its entry in MAPS is made here; otherwise
    // CopyArrived would take the rename for a failed one.
    if (count == 0) Write(config::kSectionMaps, new_name.c_str(), "", file);
    if (!CopyArrived(file, new_name, count)) {
        Outcome outcome = Reloaded(library);
        // The old map is untouched at this point. The window is asked for the notice only if the
        // watch counted no failure, so the user is not told twice.
        outcome.write_failed = watch.failures() == 0;
        return outcome;
    }
    // The old map goes only after its selectors name the new one, so stopping between these steps
    // leaves both maps in the file rather than neither.
    RepointSelectors(library.IndexByMap(map.c_str()), new_name, file);
    Write(map.c_str(), nullptr, nullptr, file);
    Write(config::kSectionMaps, map.c_str(), nullptr, file);
    const std::string current = CurrentNameAfterRename(library, map, new_name);
    Outcome outcome = Reloaded(library);
    // The lookup follows the reload and so gives the map's number in the new order.
    if (!current.empty()) SwitchMap(library, library.IndexByMap(current.c_str()));
    return outcome;
}

Outcome CopyMap(const std::string& file, Library& library, const std::string& map,
                const std::string& new_name) {
    // Listing the name first also covers a map without keys, the case for which RenameMap adds the
    // entry itself.
    Write(config::kSectionMaps, new_name.c_str(), "", file);
    config::CopyMapSection(file.c_str(), map.c_str(), file.c_str(), new_name.c_str());
    return Reloaded(library);
}

}  // namespace zelta::app
