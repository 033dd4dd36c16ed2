#include "platform/hook/wayland/display_wait.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zelta::hook::wayland {
namespace {

int MillisecondsUntil(WaitClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WaitClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

void OnSyncDone(void* data, wl_callback* callback, std::uint32_t) {
    *static_cast<bool*>(data) = true;
    wl_callback_destroy(callback);
}

const wl_callback_listener kSyncListener{OnSyncDone};

Wait WaitFor(wl_display* display, const bool& done, WaitClock::time_point deadline) {
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0) return Wait::kLost;
        if (done) return Wait::kDone;
        if (const Wait flushed = Flush(display, deadline); flushed != Wait::kDone) return flushed;
        if (wl_display_prepare_read(display) != 0) continue;  // events queued meanwhile
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        const int ready = poll(&readable, 1, MillisecondsUntil(deadline));
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno == EINTR) continue;
            return ready == 0 ? Wait::kTimedOut : Wait::kLost;
        }
        if (wl_display_read_events(display) < 0) return Wait::kLost;
    }
}

}  // namespace

wl_display* ConnectDisplay(const std::string& name, std::string& error) {
    std::string chosen = name;
    if (chosen.empty()) {
        const char* variable = std::getenv("WAYLAND_DISPLAY");
        if (variable == nullptr || *variable == '\0') {
            error = "WAYLAND_DISPLAY is not set";
            return nullptr;
        }
        chosen = variable;
    }
    wl_display* display = wl_display_connect(chosen.c_str());
    if (display == nullptr) {
        error =
            "cannot connect to the Wayland compositor at " + chosen + ": " + std::strerror(errno);
    }
    return display;
}

Wait RoundTrip(wl_display* display, WaitClock::time_point deadline) {
    bool done = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &kSyncListener, &done);
    const Wait wait = WaitFor(display, done, deadline);
    if (!done) wl_callback_destroy(callback);  // a late answer goes nowhere
    return wait;
}

Wait WaitUntil(wl_display* display, const bool& done, WaitClock::time_point deadline) {
    return WaitFor(display, done, deadline);
}

Wait Flush(wl_display* display, WaitClock::time_point deadline) {
    while (wl_display_flush(display) < 0) {
        if (errno != EAGAIN) return Wait::kLost;
        pollfd writable{wl_display_get_fd(display), POLLOUT, 0};
        const int ready = poll(&writable, 1, MillisecondsUntil(deadline));
        if (ready == 0) return Wait::kTimedOut;
        if (ready < 0 && errno != EINTR) return Wait::kLost;
    }
    return Wait::kDone;
}

Wait ReadNow(wl_display* display, WaitClock::time_point deadline) {
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) return Wait::kLost;
    }
    if (const Wait flushed = Flush(display, deadline); flushed != Wait::kDone) {
        wl_display_cancel_read(display);
        return flushed;
    }
    pollfd readable{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&readable, 1, 0) > 0) {
        if (wl_display_read_events(display) < 0) return Wait::kLost;
    } else {
        wl_display_cancel_read(display);
    }
    return wl_display_dispatch_pending(display) < 0 ? Wait::kLost : Wait::kDone;
}

}  // namespace zelta::hook::wayland
