#include "tools/cli/map_announcement.h"

#include "common/encoding.h"
#include "hooklib/core/app_rules.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::cli {

std::string ForTerminal(const char* text) {
    return ZeltaTextEncoding() == ZELTA_ENCODING_UTF8 ? std::string(text) : Windows1252ToUtf8(text);
}

std::string MapAnnouncement() {
    // Both flags are read, so that neither wakes the next call.
    bool by_selector = GETSTATUS(ZELTA_STATUS_MAP_CHANGED) != 0;
    bool by_rule = GETSTATUS(ZELTA_STATUS_RULE_SWITCHED) != 0;
    if (!by_selector && !by_rule) return "";
    std::string line = ForTerminal(MAPBYINDEX(GETSELECTED()));
    // A selector's map is the user's choice, whatever application has the focus.
    char rule[kAppPatternLength + 1];
    if (by_rule && ZeltaCurrentRule(rule, sizeof rule) > 0) {
        line += " (rule " + ForTerminal(rule) + ")";
    }
    return line;
}

}  // namespace zelta::cli
