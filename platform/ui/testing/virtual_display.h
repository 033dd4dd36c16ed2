// A private X server (Xvfb) for tests that need real windows: activation,
// focus and stacking, which the offscreen platform does not model.
#pragma once

#include <sys/types.h>
#include <string>

namespace zelta::ui::testing {

class VirtualDisplay {
  public:
    // Starts Xvfb on a display number it picks itself among the free ones and
    // waits until it accepts clients. Check Running().
    VirtualDisplay();
    // Stops the server and waits for it.
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Running() const { return pid_ > 0 && !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name_; }
    // Why it is not running, for a test's skip or failure message.
    const std::string& Error() const { return error_; }

  private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace zelta::ui::testing
