/*
 * Maps a text value to the paste keystroke, with the environment ahead of the setting.
 */
#include "platform/hook/evdev/paste_keys.h"

#include <strings.h>

#include <cstdlib>
#include <string>

namespace zelta::hook::evdev {

std::optional<PasteKeys> ParsePasteKeys(std::string_view value) {
    const std::string text(value);
    if (strcasecmp(text.c_str(), "ctrl+v") == 0) return PasteKeys::kCtrlV;
    if (strcasecmp(text.c_str(), "shift+insert") == 0) return PasteKeys::kShiftInsert;
    if (strcasecmp(text.c_str(), "ctrl+shift+v") == 0) return PasteKeys::kCtrlShiftV;
    return std::nullopt;
}

PasteKeys ChoosePasteKeys(std::string_view setting) {
    const char* variable = std::getenv("MIRLA_PASTE_KEYS");
    const bool set = variable != nullptr && variable[0] != '\0';
    // A variable that is set hides the setting even when its value is unknown: "foo" with the
    // setting "shift+insert" gives kCtrlV.
    return ParsePasteKeys(set ? std::string_view(variable) : setting).value_or(PasteKeys::kCtrlV);
}

}  // namespace zelta::hook::evdev
