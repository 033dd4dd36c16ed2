// The commands of the dialog "Application rules" without the dialog: the
// rules of section Applications as the dialog lists them, the checks of a
// typed pattern, and Add, Change, Remove and Move, each one atomic write of
// the file (profile::WritePrivateProfileBatch) followed by a reload of every
// map, so that the library follows the new rules at once.
//
// A write rewrites only the rule lines it must: a changed map in its line
// (which keeps its spaces around "="), a removed rule's line alone, and for a
// new order or a new pattern the rules from the first one that moves on,
// deleted and written again in their new order after the last rule that
// stays (after the section's header when none stays), as "pattern=map".
// Every other line of the file stays byte for byte, comments and blank lines
// among the rules too, where they stand. A new rule comes last.
//
// Patterns are in the file's encoding, byte for byte; rows are found again by
// their pattern, so a command acts on the rule the dialog showed.
//
// Thread safety: GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "editor/commands/library.h"
#include "editor/commands/outcome.h"

namespace zelta::app {

inline constexpr const char* kRulesCaption = "Mirla - Application rules";

// What a row of the dialog shows besides pattern and map.
enum class RuleMark {
    kNone,      // the rule works
    kNoMap,     // it names no loaded map: ignored
    kShadowed,  // an earlier rule matches all it matches: never used
    kIgnored,   // the library does not keep it for another reason
};

struct RuleRow {
    std::string pattern;  // the key as written, in the file's encoding
    std::string value;    // the map's name or "<off>", as written
    RuleMark mark = RuleMark::kNone;
    // Why it is marked, for a person, in the file's encoding; "" for kNone.
    std::string problem;
};

// The rules of file's section Applications in file order (the first line of
// each key, as the library reads them), marked as `zelta-cli check` finds
// them. Empty for a missing file or section.
std::vector<RuleRow> ReadRuleRows(const std::string& file);

// --- Checks; an outcome that Tells() refuses, an empty one accepts ---

// A pattern that the file cannot hold as typed or the library would not
// keep: empty, a line break or "=", spaces at an end, a first character that
// makes a comment or a section, more bytes than kAppPatternLength; or one
// that a rule other than the one being changed (changing: its pattern, ""
// when adding) has already, compared without regard to the case of a to z.
Outcome RefusePattern(const std::vector<RuleRow>& rows, const std::string& pattern,
                      const std::string& changing, TextEncoding encoding);

// --- Commands ---
// REQUIRES: pattern passed RefusePattern; value is "<off>" or a map's name.
// Each leaves the file as it was when its write fails (write_failed).

// Adds the rule pattern=value after the last rule.
Outcome AddRule(const std::string& file, Library& library, const std::string& pattern,
                const std::string& value);
// The rule of pattern old_pattern gets pattern and value, in its place.
Outcome ChangeRule(const std::string& file, Library& library, const std::string& old_pattern,
                   const std::string& pattern, const std::string& value);
Outcome RemoveRule(const std::string& file, Library& library, const std::string& pattern);
// Swaps the rule with the one before (step -1) or after it (step 1); nothing
// at either end of the list.
Outcome MoveRule(const std::string& file, Library& library, const std::string& pattern, int step);

}  // namespace zelta::app
