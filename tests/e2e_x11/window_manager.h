// openbox on a test's private X server, started for one test and ended
// with the object, through Xlib (the tests of tests/e2e_x11 have no Qt).
#pragma once

#include <sys/types.h>

#include <string>

struct _XDisplay;

namespace zelta::e2e {

// Whether the server's keyboard focus is window or a window inside it. The
// window manager names the active window before it moves the focus, and a
// key pressed in between goes to the window before.
bool HoldsInputFocus(_XDisplay* display, unsigned long window);

class WindowManager {
  public:
    // Starts openbox on display and waits until it manages windows: it has
    // named itself on the root and run its start-up command, which makes the
    // file ready (a name in a scratch folder). error() says why not.
    WindowManager(const std::string& display, const std::string& ready);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool running() const { return error_.empty(); }
    const std::string& error() const { return error_; }

  private:
    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace zelta::e2e
