// The keystroke that pastes the clipboard into the focused program, for the
// clipboard path of characters the layout lacks (text_typer.h), chosen by
// MIRLA_PASTE_KEYS: "ctrl+v" (the default: most programs), "shift+insert"
// (also terminals and X programs), "ctrl+shift+v" (terminals).
//
// Thread safety: none needed; reads the environment only.
#pragma once

#include <optional>
#include <string_view>

namespace zelta::hook::evdev {

enum class PasteKeys { kCtrlV, kShiftInsert, kCtrlShiftV };

// The keystroke a value names, letter case ignored; nullopt for any other.
std::optional<PasteKeys> ParsePasteKeys(std::string_view value);

// MIRLA_PASTE_KEYS, else (unset, empty or not known) Ctrl+V.
PasteKeys PasteKeysFromEnvironment();

}  // namespace zelta::hook::evdev
