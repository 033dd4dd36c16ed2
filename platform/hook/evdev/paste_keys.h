// The keystroke that pastes the clipboard into the focused program, for the
// clipboard path of characters the layout lacks (text_typer.h), chosen by
// MIRLA_PASTE_KEYS or the setting PasteKeys: "ctrl+v" (the default: most
// programs), "shift+insert" (also terminals and X programs), "ctrl+shift+v"
// (terminals).
//
// Thread safety: none needed; reads the environment only.
#pragma once

#include <optional>
#include <string_view>

namespace zelta::hook::evdev {

enum class PasteKeys { kCtrlV, kShiftInsert, kCtrlShiftV };

// The keystroke a value names, letter case ignored; nullopt for any other.
std::optional<PasteKeys> ParsePasteKeys(std::string_view value);

// The keystroke MIRLA_PASTE_KEYS names when it is set, else the one setting
// names (the configuration file's PasteKeys; empty when there is none); Ctrl+V
// for a value not known.
PasteKeys ChoosePasteKeys(std::string_view setting = {});

}  // namespace zelta::hook::evdev
