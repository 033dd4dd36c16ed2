// Rules for the names under which maps are stored.
#pragma once

#include "hooklib/core/text_encoding.h"

namespace zelta::config {

// Whether name is a section of the layout that is no map (MAPS, Selectors,
// ZELTA, letter case aside): a map of that name would share that section,
// and removing the map would erase it.
bool IsReservedSectionName(const char* name);

// Whether a new map may be stored under name: 1 to 15 characters, or "+"
// and 1 to 15 more for a dead-key map (bytes in Windows-1252, code points of
// valid UTF-8 in UTF-8); no control characters, no "[", "]"
// or "=" and no ";" or "#" in front (they would not read back from the
// file), no spaces around it;
// not a reserved section name, not "<off>".
bool IsStorableMapName(const char* name, TextEncoding encoding = TextEncoding::kWindows1252);

// Whether the MAPS section of file lists name (letter case of a to z aside).
bool IsListedMap(const char* file, const char* name);

}  // namespace zelta::config
