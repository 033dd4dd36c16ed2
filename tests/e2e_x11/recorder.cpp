/*
 * Opens a window, gives it the focus and turns the key events it receives into KeyRecords.
 * WaitForCharacters and Collect both poll the connection and call ReadPending, which empties
 * Xlib's queue and passes each event to Record. records_ grows until Clear, and both the character
 * count and text() are worked out from it, so a caller clears it before each new measurement.
 */
#include "tests/e2e_x11/recorder.h"

#include <X11/Xutil.h>
#include <poll.h>
#include <xkbcommon/xkbcommon.h>

#include <thread>

namespace zelta::e2e {

namespace {

// Encodes one code point in one to four bytes: U+00E9 is below 0x800 and becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

Recorder::Recorder(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) return;
    Window root = DefaultRootWindow(display_);
    window_ = XCreateSimpleWindow(display_, root, 0, 0, 320, 200, 0, 0, 0);
    XSelectInput(display_, window_,
                 KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    XMapWindow(display_, window_);
    // Focus can only go to a viewable window.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool mapped = false;
    while (!mapped && std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        // Takes only the MapNotify out of the queue and does not block, so the deadline holds even
        // if the window is never mapped.
        if (XCheckTypedWindowEvent(display_, window_, MapNotify, &event)) {
            mapped = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // The focus is read back from the server, so focused_ tells what really happened, not what was
    // asked for.
    focused_ = mapped && focus == window_;
    records_.clear();
}

Recorder::~Recorder() {
    // Closing the connection also makes the server destroy the window.
    if (display_ != nullptr) XCloseDisplay(display_);
}

void Recorder::ReadPending() {
    // Each batch read from the socket is stamped when it is read, before any
    // event is looked up: the lookups would make later events look late.
    std::vector<std::pair<XEvent, std::chrono::steady_clock::time_point>> batch;
    // XPending tells how many events are already queued, so that many XNextEvent calls cannot
    // block. The loop ends once nothing more has come.
    while (int count = XPending(display_)) {
        const auto received = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            batch.emplace_back();
            XNextEvent(display_, &batch.back().first);
            batch.back().second = received;
        }
    }
    for (auto& [event, received] : batch) Record(event, received);
}

void Recorder::Record(XEvent& event, std::chrono::steady_clock::time_point received) {
    if (event.type != KeyPress && event.type != KeyRelease) return;
    KeyRecord record;
    record.press = event.type == KeyPress;
    record.keycode = event.xkey.keycode;
    record.state = event.xkey.state;
    record.synthetic = event.xkey.send_event != 0;
    record.received = received;
    KeySym keysym = NoSymbol;
    char buffer[16];
    // Applies the modifier state stored in the event, so the keysym is the one the key had when it
    // was pressed. The text in buffer is not used; the character comes from the keysym below.
    XLookupString(&event.xkey, buffer, sizeof buffer, &keysym, nullptr);
    record.keysym = keysym;
    if (record.press) {
        // A keysym without a character gives 0 and fails the range check below. Releases skip this
        // and keep character 0, so a tap counts as one character.
        std::uint32_t c = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
        // Control keys (Return, BackSpace) are recorded by keysym only.
        if (c >= 0x20 && c != 0x7F) record.character = c;
    }
    records_.push_back(record);
}

bool Recorder::WaitForCharacters(std::size_t count, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Reading comes before the time check, so even a limit of 0 picks up what has already
        // arrived.
        ReadPending();
        std::size_t have = 0;
        // Counts code points, not the bytes of text(): U+00E9 is one here but two bytes there.
        for (const KeyRecord& record : records_) have += record.character != 0 ? 1 : 0;
        if (have >= count) return true;
        auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        // poll sees only the socket, not events already in Xlib's queue, so ReadPending must have
        // emptied that first. The short timeout brings the loop back to its deadline.
        poll(&fd, 1, 20);
    }
}

void Recorder::Collect(std::chrono::milliseconds time) {
    auto deadline = std::chrono::steady_clock::now() + time;
    // The round trip brings in events the server sent before its reply; False keeps them in the
    // queue.
    XSync(display_, False);
    // Runs for the whole time even when events come early, so a caller can check that nothing more
    // is typed.
    while (std::chrono::steady_clock::now() < deadline) {
        ReadPending();
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, 10);
    }
    // Picks up what came during the last poll.
    ReadPending();
}

std::string Recorder::text() const {
    std::string out;
    for (const KeyRecord& record : records_) {
        if (record.character != 0) AppendUtf8(out, record.character);
    }
    return out;
}

}  // namespace zelta::e2e
