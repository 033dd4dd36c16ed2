// A small X client of the tests' own: a window that takes the keyboard focus
// and records every key event it receives, with the character each press
// types.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelta::e2e {

struct KeyRecord {
    bool press = false;
    unsigned keycode = 0;
    unsigned state = 0;                              // X modifier state at the event
    unsigned long keysym = 0;                        // as XLookupString reads it
    char32_t character = 0;                          // the character a press types, 0 for none
    bool synthetic = false;                          // sent with XSendEvent
    std::chrono::steady_clock::time_point received;  // when read from the socket
};

class Recorder {
  public:
    // REQUIRES: display names a running server without a window manager.
    explicit Recorder(const std::string& display);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool focused() const { return focused_; }
    Window window() const { return window_; }

    // Reads events until the recorded text has at least count characters or
    // the time is up; returns whether it got them.
    bool WaitForCharacters(std::size_t count,
                           std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Reads whatever events come within the time.
    void Collect(std::chrono::milliseconds time);

    const std::vector<KeyRecord>& records() const { return records_; }
    // The characters typed so far, as UTF-8.
    std::string text() const;
    void Clear() { records_.clear(); }

  private:
    void ReadPending();
    void Record(XEvent& event, std::chrono::steady_clock::time_point received);

    Display* display_ = nullptr;
    Window window_ = 0;
    bool focused_ = false;
    std::vector<KeyRecord> records_;
};

}  // namespace zelta::e2e
