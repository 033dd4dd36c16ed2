// The map tool's commands without the tool: New Map, Remove, Import,
// Export, Rename and Copy, and the checks that come between its prompts.
//
// A map lives in three places: its key in MAPS, its section, and the
// Selectors entries that name it; Remove and Rename keep the three in step.
// Names are carried whole: a dead-key map's 16 characters, and longer names
// from a hand-edited file, are never cut.
//
// Every command writes the configuration file first, then has the library
// reload all maps (maps_reloaded: the tool refills its list, the main window
// redraws). The configuration operations tell of their own failed writes
// through config::NoticeWriteFailure; write_failed asks the window for the
// notice only where none has told yet. The window asks (ASKNAME, ASKLIST,
// the file choosers, the Remove question) and shows; it decides nothing.
//
// Thread safety: GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "editor/commands/library.h"
#include "editor/commands/outcome.h"

namespace zelta::app {

// --- Checks; an outcome that Tells() refuses, an empty one accepts ---

// A name the file could not give back as the same map (config's
// IsStorableMapName, the rule `zelta-cli import` applies), with why; name is
// in encoding, its 15 characters code points in UTF-8.
Outcome RefuseMapName(const std::string& name, TextEncoding encoding = TextEncoding::kWindows1252);
// RefuseMapName, and "That map exists!" (the info box) when a loaded map
// has the name or MAPS lists it beyond the maps the library loads: a copy
// under it would replace that map.
Outcome RefuseNewMapName(const std::string& file, Library& library, const std::string& name);
// A file that Import cannot read maps from; shown_name is its name as the
// window shows it.
Outcome RefuseImportFile(const std::string& path, const std::string& shown_name);
// A file that Export must not add a map to.
Outcome RefuseExportFile(const std::string& path, const std::string& shown_name);
// A map without any key line: there is nothing to copy (what: "import",
// "export").
Outcome RefuseEmptyMap(const std::string& file, const std::string& map, const char* what);

// The maps an exchange file lists, in file order.
std::vector<std::string> ImportableMaps(const std::string& path);

// A map of an exchange file as listed there and as the window shows it: in
// encoding, the configuration file's (a character it lacks shows as "?").
struct ImportableMap {
    std::string listed;
    std::string shown;
};
std::vector<ImportableMap> ImportableMapsShown(const std::string& path, TextEncoding encoding);

// What keeps map (shown: as the window shows it) of the exchange file source
// from being imported into file (config::MapCopyObstacles): a character the
// file's Windows-1252 lacks (misfit: converting the file to UTF-8 would let
// it in), or a line of a UTF-8 source that is not UTF-8; none when nothing
// stands in the way. refusal names the map, the line and the first
// character.
struct ImportObstacle {
    bool misfit = false;
    MessageBoxText refusal;
};
std::optional<ImportObstacle> FindImportObstacle(const std::string& file, const std::string& source,
                                                 const std::string& map, const std::string& shown);
// The library loads file anew after it was converted to UTF-8: what the
// window then shows (every part, from the reloaded maps).
Outcome ConvertedToUtf8(const std::string& file, Library& library);
// The question Remove asks first; its button 1 removes.
MessageBoxText RemoveQuestion(const std::string& map);

// --- Commands ---
// REQUIRES: names passed the checks above where the tool asks for them.

// Lists name in MAPS (no section until its first key).
Outcome NewMap(const std::string& file, Library& library, const std::string& name);
// Deletes every Selectors entry naming map, its section and its MAPS key;
// afterwards no map is current.
Outcome RemoveMap(const std::string& file, Library& library, const std::string& map);
// Copies map of the exchange file source as new_name.
Outcome ImportMap(const std::string& file, Library& library, const std::string& source,
                  const std::string& map, const std::string& new_name);
// Copies map into the exchange file target as new_name; reloads only when
// target is the configuration file itself.
Outcome ExportMap(const std::string& file, Library& library, const std::string& map,
                  const std::string& target, const std::string& new_name);
// Copies map to new_name (the end of the map order), points its Selectors
// entries at new_name, then deletes the old map, but only once the copy has
// arrived whole: a copy that failed half-way (a full disk) keeps the old map
// and asks for the notice unless one told already. The current map stays
// current by its name.
Outcome RenameMap(const std::string& file, Library& library, const std::string& map,
                  const std::string& new_name);
// Copies map to new_name; no selector comes along.
Outcome CopyMap(const std::string& file, Library& library, const std::string& map,
                const std::string& new_name);

}  // namespace zelta::app
