// Bounded waits on a Wayland connection: a round trip, a flush of what is
// queued, the events the socket holds now. Each ends by its deadline, so a
// compositor that stops answering never hangs the caller's loop.
//
// Thread safety: none; the thread that owns the connection.
#pragma once

#include <chrono>
#include <string>

struct wl_display;

namespace zelta::hook::wayland {

using WaitClock = std::chrono::steady_clock;

enum class Wait {
    kDone,      // what was waited for happened
    kLost,      // the connection ended (wl_display_get_error says why)
    kTimedOut,  // the deadline passed first
};

// Connects to the compositor named (WAYLAND_DISPLAY's when name is empty);
// nullptr with error saying why, for a person, when it cannot.
wl_display* ConnectDisplay(const std::string& name, std::string& error);

// Sends a sync request and handles events until the compositor answered it.
// A late answer after kTimedOut goes nowhere.
Wait RoundTrip(wl_display* display, WaitClock::time_point deadline);
// Handles events until done is true (set by a listener).
Wait WaitUntil(wl_display* display, const bool& done, WaitClock::time_point deadline);
// Writes the queued requests, waiting while the socket is full.
Wait Flush(wl_display* display, WaitClock::time_point deadline);
// Reads and handles what the socket holds, without waiting for more; the
// requests queued are flushed first (up to deadline).
Wait ReadNow(wl_display* display, WaitClock::time_point deadline);

}  // namespace zelta::hook::wayland
