// The frame the window manager gives a dialog: templates size their dialogs
// once and for all, yet Qt asks every X11 window manager for resize handles
// and a resize function (Motif hints). This asks for a frame without them,
// and without maximizing, so that no window manager offers what would do
// nothing.
#pragma once

class QWindow;

namespace zelta::ui {

// Sets the window's Motif hints from its flags (title, system menu,
// minimize and close buttons), without resizing or maximizing. Does nothing
// off X11 or before the native window exists. Call it again after the
// window's flags changed: Qt rewrites the hints then.
void KeepFrameFixed(QWindow* window);

}  // namespace zelta::ui
