// The application rule that gave the current map, as the editor's views
// show it beside the map's name: the title, the map list and the tray.
#pragma once

#include <string>

namespace zelta::app {

// The pattern of the rule that made the current map current
// (ZeltaCurrentRule), in the file's encoding; "" when the map is the one the
// user chose.
std::string CurrentRule();

// shown, and after it the rule in parentheses when a rule gave the current
// map: "Greek (firefox)"; shown alone otherwise.
std::string WithCurrentRule(const std::string& shown);

}  // namespace zelta::app
