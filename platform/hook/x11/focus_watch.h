// The X11 backend's watch of the focused application (focus_choice.h says
// how the window and its names are found): the events it selects, the
// questions it asks on the backend's connection, and the application it
// last found.
//
// Selected on the root, added to what the backend selects there (the mask
// is read and extended, never replaced):
// - PropertyChangeMask: _NET_ACTIVE_WINDOW changes with every change of the
//   window manager's active window.
// - FocusChangeMask: the focus goes to the root, to PointerRoot or to None.
// While the focus is found through the input focus (no _NET_ACTIVE_WINDOW,
// or 0), also SubstructureNotifyMask on the root, and FocusChangeMask on
// every top-level window, each new one as it comes: the root hears nothing
// when the focus moves between two of its children.
// Nothing is polled: while no such event comes the watch asks nothing, and
// an event that changes no application is reported to nobody. The questions
// go through xcb with their errors taken with the replies, so a window that
// vanishes while it is read is no error anywhere.
//
// Thread safety: none; the backend's thread only.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

#include "platform/hook/x11/focus_choice.h"

namespace zelta::hook {

class FocusWatch {
  public:
    // REQUIRES: display stays open for the watch's life; own_pid is this
    // process's id.
    FocusWatch(Display* display, std::uint32_t own_pid);
    ~FocusWatch();
    FocusWatch(const FocusWatch&) = delete;
    FocusWatch& operator=(const FocusWatch&) = delete;

    // Selects the events and reads the focus (current() says what it found).
    void Start();
    // Reads the focus again when event may have moved it. Returns true when
    // the focused application changed.
    bool Handle(const XEvent& event);
    const FocusedApp& current() const { return current_; }

  private:
    bool Refresh();
    void FollowInputFocus(bool follow);
    void SelectOnRoot(std::uint32_t add, std::uint32_t remove);
    void SelectFocusOn(XWindow window);

    class Source;
    std::unique_ptr<Source> source_;
    std::uint32_t own_pid_;
    std::uint32_t active_atom_ = 0;
    bool following_input_focus_ = false;
    FocusedApp current_;
};

}  // namespace zelta::hook
