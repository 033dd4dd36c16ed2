/*
 * Fetches the current rule into a buffer with room for the terminator, and adds it to a name
 * unless it is empty.
 */
#include "editor/views/current_rule.h"

#include "hooklib/core/app_rules.h"
#include "zelta_keyboard.h"

namespace zelta::app {

std::string CurrentRule() {
    char pattern[kAppPatternLength + 1];
    ZeltaCurrentRule(pattern, sizeof pattern);
    return pattern;
}

std::string WithCurrentRule(const std::string& shown) {
    const std::string rule = CurrentRule();
    return rule.empty() ? shown : shown + " (" + rule + ")";
}

}  // namespace zelta::app
