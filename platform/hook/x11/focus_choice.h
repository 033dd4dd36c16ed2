// Which application has the keyboard focus on X11, decided from what the X
// server says about a few windows. Pure: the questions go through
// WindowSource, which the backend answers from its connection
// (focus_watch.h) and the tests from a tree of their own.
//
// The window:
// 1. The root's _NET_ACTIVE_WINDOW, the client window that an EWMH window
//    manager names active.
// 2. When the root has no such property or it holds 0 (no window manager
//    that keeps it): the input focus's top-level window, the child of the
//    root that holds the focus window. Its client is the top-level itself
//    when that has WM_STATE, else the nearest window with WM_STATE inside it
//    (a reparenting window manager's frame holds the client), else the
//    top-level (without a window manager nobody sets WM_STATE). The input
//    focus None, PointerRoot or the root itself is no application.
// The application's names are the two strings of the client's WM_CLASS
// (instance, class), or the top-level's when the client has none. It is
// this very process when the client's _NET_WM_PID is its process id.
// A window that vanishes while it is read makes no application.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelta::hook {

// An X window id; 0 is None.
using XWindow = std::uint32_t;
// The input focus that follows the pointer.
inline constexpr XWindow kPointerRoot = 1;

// How many levels below a top-level the client is looked for, and how many
// windows at most: a frame holds its client one or two levels down, and
// without a window manager no window has WM_STATE, so the search must stay
// short in an application with many windows.
inline constexpr int kClientSearchDepth = 3;
inline constexpr std::size_t kClientSearchWindows = 256;
// Levels above the focus window at most; X trees are shallow.
inline constexpr int kTopLevelSearchDepth = 64;

// What the root says.
struct RootFacts {
    bool has_active = false;  // the root has _NET_ACTIVE_WINDOW
    XWindow active = 0;
    XWindow focus = 0;  // the input focus: 0 (None), kPointerRoot or a window
};

// What one window says.
struct WindowFacts {
    bool exists = false;  // false: the window is gone, nothing else is set
    XWindow parent = 0;
    std::vector<XWindow> children;
    bool has_wm_state = false;
    bool has_wm_class = false;
    std::string wm_class;  // the property's bytes
    bool has_pid = false;
    std::uint32_t pid = 0;  // _NET_WM_PID
};

// The questions, each answered in one round trip.
class WindowSource {
  public:
    virtual ~WindowSource() = default;
    virtual XWindow root() const = 0;
    virtual RootFacts Root() = 0;
    // The facts of each window, in the order asked.
    virtual std::vector<WindowFacts> Facts(const std::vector<XWindow>& windows) = 0;
};

// The two strings of a WM_CLASS property ("instance\0class\0"); a string the
// bytes lack is empty, a missing last terminator is no fault, and whatever
// follows the second string is ignored.
struct WmClass {
    std::string instance;
    std::string class_name;
};
WmClass ParseWmClass(std::string_view property);

// The application that has the focus.
struct FocusedApp {
    bool any = false;  // an application's window has the focus
    std::string instance;
    std::string class_name;
    bool own = false;  // this very process (its windows match no rule)
    bool operator==(const FocusedApp&) const = default;
};

struct FocusChoice {
    FocusedApp app;
    // Found through the input focus (no _NET_ACTIVE_WINDOW, or 0): the
    // caller must follow focus events to see the next change.
    bool through_input_focus = false;
};

// Asks source which application has the focus; own_pid is this process's.
FocusChoice ChooseFocus(WindowSource& source, std::uint32_t own_pid);

}  // namespace zelta::hook
