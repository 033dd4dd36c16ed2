// Building the map table from the configuration file, read through a
// ConfigReader: the map list, the selector map and every map, each map string
// rebuilt from its section.
//
// Loading never fails; what it cannot use it skips. A LoadObserver, when
// given, hears of every key or name that was skipped or cut, so that a tool
// can show a person why a file does not load as written.
#pragma once

#include <cstdint>

#include "hooklib/core/config_reader.h"
#include "hooklib/core/maptable.h"
#include "hooklib/core/schema.h"

namespace zelta {

// The file's layout and most capacities are the configuration schema's; the
// library reads a whole map section's key list at once.
using config::kMapListCapacity;
using config::kUtf8MapListCapacity;
using config::kValueCapacity;
inline constexpr int kKeyListCapacity = 6528;
// A UTF-8 file's map names take up to four bytes a character, and its
// stored texts up to ten (an escape "\u{10FFFF}" a character): room for
// more than 79 characters in any form, so that the cut is made in
// characters after the escapes.
inline constexpr int kUtf8StoredCapacity = 1024;

enum class LoadIssue {
    kMapListCut,      // the MAPS listing did not fit its buffer; key: the cut name
    kTooManyMaps,     // a name after the 100th; key: the name
    kKeyListCut,      // a section's listing did not fit; key: the cut name
    kInvalidKeyCode,  // key is not a key code
    kUnmappableKey,   // key code of scan byte 255
    kValueCut,        // value longer than 79 characters, cut
    kTextCutAtByte,   // a digit escape made byte 0 or 1, which ends the text there
    kMapFull,         // the entry did not fit the map string; it and later ones dropped
    kShadowed,        // an earlier key of the section has the same combination
    kTargetCut,       // selector target longer than 16 characters, cut
    kInvalidUtf8,     // in a UTF-8 file, a value or map name that is not UTF-8; skipped
};

struct LoadNote {
    LoadIssue issue;
    const char* section;
    // The key or name; for a cut listing, the part of the last name that fit.
    const char* key;
    // Of the key in its section's listing, from 0 (for a cut listing, of the
    // cut name); -1 for none.
    int position;
};

class LoadObserver {
  public:
    virtual void Note(const LoadNote& note) = 0;

  protected:
    ~LoadObserver() = default;
};

// Rebuilds names 1 to 100, every map string and count from file.
void LoadMaps(MapTable& table, const ConfigReader& file, LoadObserver* observer = nullptr);
// Rebuilds the map string of slot (0: the selector map) from its section.
// REQUIRES: slot 0, or 1 to 100 with a name.
void LoadAMap(MapTable& table, unsigned slot, const ConfigReader& file,
              LoadObserver* observer = nullptr);

}  // namespace zelta
