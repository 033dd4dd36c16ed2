// A private Wayland compositor (weston with its headless backend) for tests
// that run the editor as a native Wayland client.
#pragma once

#include <sys/types.h>
#include <string>

namespace zelta::ui::testing {

class HeadlessCompositor {
  public:
    // Starts weston in a runtime folder of its own and waits until its socket
    // accepts clients. Check Running().
    HeadlessCompositor();
    // Stops the compositor, waits for it and removes its folder.
    ~HeadlessCompositor();
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    bool Running() const { return pid_ > 0 && !socket_.empty(); }
    // The socket's absolute path, for WAYLAND_DISPLAY.
    const std::string& Socket() const { return socket_; }
    // Why it is not running, for a test's skip or failure message.
    const std::string& Error() const { return error_; }

  private:
    pid_t pid_ = -1;
    std::string folder_;
    std::string socket_;
    std::string error_;
};

}  // namespace zelta::ui::testing
