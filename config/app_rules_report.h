// The application rules of a configuration file as the library reads them
// (hooklib/core/app_rules.h), line by line: what `zelta-cli check` lists
// under "Applications", and the rules that loading leaves out or that can
// never match, which config/load_report.h counts among the ignored lines.
//
// A rule is ignored when it names no loaded map, when its pattern is longer
// than the core keeps, when it comes after the most rules the core keeps, or
// when the section's keys are more than the core's listing holds; a kept rule
// is never used when an earlier kept rule matches every name it matches
// (first match wins).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "hooklib/core/maptable.h"
#include "platform/profile/profile.h"

namespace zelta::config {

// One line of section Applications that readers see: the first line of its
// key among all sections of that name. A later line of the same key is a
// duplicate line, which load_report names.
struct AppRuleLine {
    int line = 0;         // from 1
    std::string section;  // the section's name as written
    std::string pattern;  // the key, in the file's encoding
    std::string value;    // as written, in the file's encoding
    int map = -1;         // the map it gives, 0 for "<off>"; -1 when ignored
    int shadowed_by = 0;  // the line of the earlier rule that wins; 0 for none
    std::string problem;  // why it is ignored or never used (UTF-8); "" when it works
};

// The rule lines of a file, one at a time in file order, so that a section of
// millions of lines costs no list of them.
class AppRuleLines {
  public:
    // Reads the rules as the library does, against table.
    // REQUIRES: table is what loading file made (config::LoadWithNotes), and
    // both outlive this object.
    AppRuleLines(const profile::Snapshot& file, const MapTable& table);
    ~AppRuleLines();
    AppRuleLines(const AppRuleLines&) = delete;
    AppRuleLines& operator=(const AppRuleLines&) = delete;

    // The next line into out; false, leaving out as it was, when none is left.
    bool Next(AppRuleLine& out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace zelta::config
