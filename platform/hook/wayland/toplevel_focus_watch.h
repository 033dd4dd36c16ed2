// Follows which application has the focus under a Wayland compositor that
// lists every client's windows to task bars (zwlr_foreign_toplevel_manager_v1:
// sway, Hyprland, labwc, river, Wayfire): the app id of the activated window
// (toplevel_list.h chooses it), read once when the watch starts and again
// whenever the compositor says something changed.
//
// KWin (KDE Plasma) and Mutter (GNOME) offer no such list to programs: there
// the watch is kNoToplevelList, and UnfollowedText says so for a person.
//
// Nothing is polled: the caller polls fd() with its other descriptors and
// calls Dispatch() when it is readable; while no window changes, the
// compositor sends nothing and the caller's loop sleeps. The constructor's
// waits end after the timeout.
//
// Thread safety: none. One thread at a time makes the calls; the object may
// be made on one thread and used on another started after it (the evdev
// backend makes it in Install and uses it on its own thread).
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/hook/wayland/toplevel_list.h"

namespace zelta::hook::wayland {

enum class WatchState {
    kWatching,        // the focus is followed
    kNoCompositor,    // no WAYLAND_DISPLAY, or nothing accepts there
    kNoToplevelList,  // the compositor offers no zwlr_foreign_toplevel_manager_v1
    kLost,            // the connection ended, timed out, or the list was finished
};

struct WatchOptions {
    // A socket name or absolute path, as WAYLAND_DISPLAY holds; empty: the
    // variable WAYLAND_DISPLAY.
    std::string display;
    // The longest wait for the compositor.
    std::chrono::milliseconds timeout{2000};
    // The app id of this very process's windows (own()); empty for none.
    std::string own_app_id;
};

// What a backend asks of a watch. The evdev backend holds the watch through
// this interface only, so that a library built without Wayland compiles it
// and simply has no watch.
class FocusWatch {
  public:
    virtual ~FocusWatch() = default;

    virtual WatchState state() const = 0;
    // Why the watch is not kWatching, for a log line; empty when it is.
    virtual const std::string& error() const = 0;

    // The focused window as last read (none when nothing was read; kept as
    // it was when the connection is lost).
    virtual const FocusedToplevel& focused() const = 0;
    // Whether the focused window's app id is options.own_app_id.
    virtual bool own() const = 0;

    // The connection's descriptor to poll for readability; -1 unless
    // kWatching (a lost connection is polled no more).
    virtual int fd() const = 0;
    // Reads and handles what the compositor sent, without waiting. Returns
    // true when focused() changed; false also when the connection was lost
    // meanwhile (state() kLost, focused() kept as it was).
    virtual bool Dispatch() = 0;

    // UnfollowedText for this watch now: empty while kWatching.
    virtual std::string Unfollowed(const char* desktop) const = 0;
};

class ToplevelFocusWatch final : public FocusWatch {
  public:
    // Connects, binds the list and reads every window's state (waits up to
    // the timeout). Never throws; see state() and error().
    explicit ToplevelFocusWatch(WatchOptions options = {});
    ~ToplevelFocusWatch() override;
    ToplevelFocusWatch(const ToplevelFocusWatch&) = delete;
    ToplevelFocusWatch& operator=(const ToplevelFocusWatch&) = delete;

    WatchState state() const override;
    const std::string& error() const override;
    const FocusedToplevel& focused() const override;
    bool own() const override;
    int fd() const override;
    bool Dispatch() override;
    std::string Unfollowed(const char* desktop) const override;

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// A ToplevelFocusWatch on WAYLAND_DISPLAY whose own windows are those of
// ProgramAppId(), waiting up to timeout. Never nullptr.
std::unique_ptr<FocusWatch> WatchFocus(std::chrono::milliseconds timeout);

// The app id Qt gives the windows of this process when the program sets
// none: its executable's name up to the first dot ("zelta" for the
// editor); empty when /proc/self/exe cannot be read.
std::string ProgramAppId();

// Why the application rules cannot be followed, for a person, when a watch
// on this desktop is in state (not kWatching); desktop is
// XDG_CURRENT_DESKTOP (nullptr when unset), detail the watch's error().
std::string UnfollowedText(WatchState state, const char* desktop, const std::string& detail);

}  // namespace zelta::hook::wayland
