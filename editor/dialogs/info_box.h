// The info box: a short text shown for a while above all windows, without
// taking the keyboard from the window that has it.
#pragma once

#include <cstdint>

#include "resources/ids/boxes_ids.h"

namespace zelta {

inline constexpr char kInfoBoxTemplate[] = "DLG_INFOBOX";
inline constexpr int kInfoTextId = resources::infobox_ids::kMessage;
inline constexpr int kInfoTimerId = resources::infobox_ids::kTimer;
// Longer texts are cut.
inline constexpr int kInfoTextLimit = 20;

// Shows text for milliseconds, modally: the program's windows, the main
// window among them, take no input meanwhile, and the one that has the
// keyboard keeps it. Then makes the window that was active before active
// again. The box is placed on the screen and is a window of its own, so it
// shows also while the main window is minimized or hidden. The
// result, which callers ignore, is 0 when the time ran out or when
// milliseconds is 0 (then nothing is shown and it returns at once), and 2
// when the user closed the box first.
std::uint16_t ShowInfoBox(const char* text, std::uint16_t milliseconds);

}  // namespace zelta
