// The editor's message box: a caption, a message and a row of buttons whose
// captions come as one comma-separated text.
#pragma once

#include <cstdint>

#include "resources/ids/boxes_ids.h"

namespace zelta {

// How an open message box is found and pressed (ui::FindDialog with the
// template's name, then the button with id kFirstButtonId - 1 + i).
inline constexpr char kMessageBoxTemplate[] = "DLG_MBOX";
inline constexpr int kMessageTextId = resources::mbox_ids::kMessage;
inline constexpr int kFirstButtonId = 201;

// Limits of the texts; longer ones are cut.
inline constexpr int kMessageCaptionLimit = 254;
inline constexpr int kMessageTextLimit = 254;
inline constexpr int kButtonListLimit = 245;

// Shows the box modally, owned by the main window (ui::MainWindow()) while
// that is shown and not minimized, else by no window, and returns i when the i-th button of the
// list was pressed, 0 when the box was closed with Escape or from its title bar. The buttons share
// a row 221 pixels wide, 6 pixels from the left edge at 104 pixels from the top.
std::uint16_t ShowMessageBox(const char* caption, const char* message, const char* buttons);

// Longest message that ShowFittedMessageBox shows.
inline constexpr int kFittedMessageLimit = 2000;

// As ShowMessageBox, for a message that must be read whole (a reason and
// what to do about it): the message is cut only at kFittedMessageLimit, and
// a message that the box cannot hold widens the box, up to twice its
// width, and then makes it taller; the frames and the button row move with
// it. A message that fits gives exactly the box of ShowMessageBox.
std::uint16_t ShowFittedMessageBox(const char* caption, const char* message, const char* buttons);

}  // namespace zelta
