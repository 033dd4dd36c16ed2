// Maps that follow the application: section Applications, one rule a line,
// "pattern=map name" or "pattern=<off>", in file order, the first that
// matches wins. A pattern is matched, without regard to the case of a to z,
// against the focused application's names (on X11 the instance and class of
// WM_CLASS, on Wayland its app id); "*" stands for any run of characters and
// "?" for one.
//
// The rules are read with the maps (a rule names a map by its name, so the
// numbers are resolved then); a rule naming no loaded map is not kept.
// Reading allocates; matching does not.
//
// Thread safety: none; the library's lock guards the rules.
#pragma once

#include <cstdint>

#include "hooklib/core/config_reader.h"
#include "hooklib/core/maptable.h"

namespace zelta {

inline constexpr const char* kSectionApplications = "Applications";
inline constexpr unsigned kMaxAppRules = 256;
// The longest pattern kept, in bytes; a longer one is not read.
inline constexpr unsigned kAppPatternLength = 255;

struct AppRule {
    const char* pattern = nullptr;  // owned (new[])
    std::uint8_t map = 0;           // 0: no translation
    int position = 0;               // in the section's listing, from 0
};

struct AppRules {
    AppRule rules[kMaxAppRules];
    unsigned count = 0;
};

// Whether text matches pattern. Either may be empty; a null text matches
// nothing.
bool MatchPattern(const char* pattern, const char* text);

// Whether every text that later matches also matches earlier: a rule with
// pattern later after one with pattern earlier can never match.
bool PatternCovers(const char* earlier, const char* later);

// The map a rule's value names: the number of the loaded map, 0 for "<off>",
// or -1 for none.
int RuleTarget(const MapTable& table, const char* value);

// Replaces rules with the file's, resolved against the loaded table. Rules
// past kMaxAppRules, with a longer pattern or naming no map are not kept.
void LoadAppRules(AppRules& rules, const MapTable& table, const ConfigReader& file);
void ClearAppRules(AppRules& rules);

// The first rule matching either name (null for none), or nullptr.
const AppRule* MatchAppRule(const AppRules& rules, const char* instance, const char* class_name);

}  // namespace zelta
