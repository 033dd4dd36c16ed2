// A window manager (openbox) on the test program's private X server, and the
// stacking order it keeps, for tests of which window stays above which.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/serve_until.h"

extern char** environ;

namespace zelta::ui::testing {

inline xcb_connection_t* XConnection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

inline xcb_window_t RootWindow() {
    return xcb_setup_roots_iterator(xcb_get_setup(XConnection())).data->root;
}

inline xcb_atom_t XAtom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        XConnection(),
        xcb_intern_atom(XConnection(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// A property of 32-bit items; empty when the window has none.
inline std::vector<std::uint32_t> XProperty(xcb_window_t window, const char* name) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        XConnection(),
        xcb_get_property(XConnection(), 0, window, XAtom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
        nullptr);
    std::vector<std::uint32_t> items;
    if (reply != nullptr && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

inline xcb_window_t XWindowOf(const QWidget* widget) {
    return static_cast<xcb_window_t>(widget->windowHandle()->winId());
}

// Where window stands in the window manager's stacking order, bottom first;
// -1 while it is not managed.
inline int StackingPlace(const QWidget* window) {
    const std::vector<std::uint32_t> stack = XProperty(RootWindow(), "_NET_CLIENT_LIST_STACKING");
    const auto found = std::find(stack.begin(), stack.end(), XWindowOf(window));
    return found == stack.end() ? -1 : static_cast<int>(found - stack.begin());
}

// Serves events until both windows are managed and upper stands above lower.
inline bool StandsAbove(const QWidget* upper, const QWidget* lower) {
    return zelta::testing::ServeUntil([&] {
        const int up = StackingPlace(upper);
        const int low = StackingPlace(lower);
        return up >= 0 && low >= 0 && up > low;
    });
}

// openbox, started for one test and ended after it.
class Openbox {
  public:
    // Starts openbox and waits until it manages windows; error() says why
    // not. ready: a file that openbox makes once it runs (the name of a
    // file in a scratch folder).
    explicit Openbox(const std::string& ready) {
        std::string startup = "touch " + ready;
        char program[] = "openbox";
        char option[] = "--sm-disable";
        char startup_option[] = "--startup";
        char* argv[] = {program, option, startup_option, startup.data(), nullptr};
        if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
            error_ = "openbox is not installed";
            return;
        }
        // openbox names itself on the root window before it manages windows;
        // it runs its start-up command once it does.
        if (!zelta::testing::ServeUntil([&] {
                return !XProperty(RootWindow(), "_NET_SUPPORTING_WM_CHECK").empty() &&
                       std::filesystem::exists(ready);
            })) {
            error_ = "openbox did not start";
        }
    }
    ~Openbox() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    const std::string& error() const { return error_; }
    // False when there is no openbox to start (a test then has nothing to do).
    bool installed() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace zelta::ui::testing
