// A window of the tests' own that stands for an application: its WM_CLASS
// is chosen, it takes the focus through the window manager or directly, and
// it records the characters its key presses type, like Recorder. Each window
// has its own connection, so each application is a client of its own.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelta::e2e {

class AppWindow {
  public:
    // Creates and maps a window with WM_CLASS instance and class_name, and
    // _NET_WM_PID pid when pid is not 0; waits until it is mapped.
    AppWindow(const std::string& display, const std::string& instance,
              const std::string& class_name, pid_t pid = 0);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    bool mapped() const { return mapped_; }
    Window window() const { return window_; }

    // Asks the window manager to activate the window, as a pager does, and
    // waits until it has: the root's _NET_ACTIVE_WINDOW names the window and
    // the input focus is in it. False when that did not happen in time.
    bool Activate(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Gives the window the input focus itself (no window manager), and
    // waits until the server has done it.
    bool Focus();

    // Reads events until the window has count characters or the time is up.
    bool WaitForCharacters(std::size_t count,
                           std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Reads whatever events come within the time.
    void Collect(std::chrono::milliseconds time);
    // The characters typed so far, as UTF-8, and the key codes of every key
    // event, in order.
    std::string text() const;
    const std::vector<unsigned>& keycodes() const { return keycodes_; }
    void Clear();

  private:
    void ReadPending();
    bool HoldsFocus();
    Window ActiveWindow();

    Display* display_ = nullptr;
    Window window_ = 0;
    bool mapped_ = false;
    std::u32string characters_;
    std::vector<unsigned> keycodes_;
};

}  // namespace zelta::e2e
