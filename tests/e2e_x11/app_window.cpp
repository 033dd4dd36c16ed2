/*
 * Plays an application's window over its own X connection and turns the key events it gets into
 * text. The constructor maps the window, then Activate or Focus brings the input focus to it. Key
 * events wait in the connection's queue until WaitForCharacters or Collect runs ReadPending, which
 * fills characters_ and keycodes_; text() and keycodes() show only what was read by then.
 */
#include "tests/e2e_x11/app_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <xkbcommon/xkbcommon.h>

#include <thread>

#include "common/utf8.h"
#include "tests/e2e_x11/window_manager.h"

namespace zelta::e2e {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// Leaves mapped_ false when the display does not open or no MapNotify comes within ten seconds, so
// callers check mapped() before using the window.
AppWindow::AppWindow(const std::string& display, const std::string& instance,
                     const std::string& class_name, pid_t pid) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) return;
    Window root = DefaultRootWindow(display_);
    window_ = XCreateSimpleWindow(display_, root, 0, 0, 200, 150, 0, 0, 0);
    // Selected before mapping, or the MapNotify awaited below could be missed.
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XStoreName(display_, window_, instance.c_str());
    XClassHint hint{const_cast<char*>(instance.c_str()), const_cast<char*>(class_name.c_str())};
    XSetClassHint(display_, window_, &hint);
    if (pid != 0) {
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits.
        unsigned long value = static_cast<unsigned long>(pid);
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    }
    XMapWindow(display_, window_);
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!mapped_ && Clock::now() < deadline) {
        XEvent event;
        // Does not block, and flushes the map request when it finds nothing; other events stay
        // queued.
        if (XCheckTypedWindowEvent(display_, window_, MapNotify, &event)) {
            mapped_ = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

AppWindow::~AppWindow() {
    // Closing the connection also destroys the window.
    if (display_ != nullptr) XCloseDisplay(display_);
}

Window AppWindow::ActiveWindow() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    // A missing property also returns Success, with no items, so format and count decide; the
    // result is then 0.
    if (XGetWindowProperty(display_, DefaultRootWindow(display_),
                           XInternAtom(display_, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        format == 32 && count == 1) {
        active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    return active;
}

bool AppWindow::HoldsFocus() {
    return HoldsInputFocus(display_, window_);
}

bool AppWindow::Activate(std::chrono::milliseconds limit) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window_;
    message.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 2;  // from a pager: no focus stealing prevention
    message.xclient.data.l[1] = CurrentTime;
    // Sent to the root with these masks, the message reaches the window manager, which listens
    // there.
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(display_);
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        // Property and focus can change at different moments; a key pressed between them could
        // still go to the previous window.
        if (ActiveWindow() == window_ && HoldsFocus()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

bool AppWindow::Focus() {
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    // Waits until the server has handled the request, so that the check sees its outcome.
    XSync(display_, False);
    return HoldsFocus();
}

void AppWindow::ReadPending() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress && event.type != KeyRelease) continue;
        // Recorded for presses and releases alike, while characters come from presses alone.
        keycodes_.push_back(event.xkey.keycode);
        if (event.type != KeyPress) continue;
        KeySym keysym = NoSymbol;
        char buffer[16];
        XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
        std::uint32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
        // Drops control characters and the 0 of keys without a character, such as Shift; their key
        // codes stay recorded.
        if (c >= 0x20 && c != 0x7F) characters_.push_back(c);
    }
}

bool AppWindow::WaitForCharacters(std::size_t count, std::chrono::milliseconds limit) {
    auto deadline = Clock::now() + limit;
    for (;;) {
        // Reading comes before polling because events already in Xlib's queue would not wake poll.
        // It also comes before the deadline check, so a limit of 0 still reads once.
        ReadPending();
        if (characters_.size() >= count) return true;
        if (Clock::now() >= deadline) return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, 10);
    }
}

void AppWindow::Collect(std::chrono::milliseconds time) {
    auto deadline = Clock::now() + time;
    // Brings in the events the server has already sent, so that even Collect(0ms) records them in
    // the last ReadPending.
    XSync(display_, False);
    while (Clock::now() < deadline) {
        ReadPending();
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    ReadPending();
}

std::string AppWindow::text() const {
    std::string out;
    for (char32_t c : characters_) {
        char bytes[kMaxUtf8Length];
        out.append(bytes, EncodeUtf8(c, bytes));
    }
    return out;
}

// Events still queued are recorded after this, so call Collect first to start empty.
void AppWindow::Clear() {
    characters_.clear();
    keycodes_.clear();
}

}  // namespace zelta::e2e
