// A private headless Wayland compositor for tests, in a runtime folder of its
// own: sway (wlroots, with the virtual keyboard) or weston (without it).
//
// sway refuses to run as root (it could not drop root again), and CI runs as
// root: there it runs as the user nobody, in a folder that user owns; root's
// test programs reach its socket all the same. Its configuration is ours:
// no bar, no XWayland, one output, the US layout by default.
#pragma once

#include <sys/types.h>

#include <string>

namespace zelta::wayland::testing {

class PrivateCompositor {
  public:
    enum class Kind { kSway, kWeston };

    // Starts it and waits until its socket accepts clients. Check Running().
    explicit PrivateCompositor(Kind kind);
    // Ends it (SIGTERM, SIGKILL after a while), waits, removes its folder.
    ~PrivateCompositor();
    PrivateCompositor(const PrivateCompositor&) = delete;
    PrivateCompositor& operator=(const PrivateCompositor&) = delete;

    bool Running() const { return pid_ > 0 && !socket_.empty(); }
    // The socket's absolute path, for WAYLAND_DISPLAY.
    const std::string& Socket() const { return socket_; }
    // Its runtime folder, for XDG_RUNTIME_DIR.
    const std::string& Folder() const { return folder_; }
    // Why it is not running, with the log's path.
    const std::string& Error() const { return error_; }
    std::string Log() const;

    // Sends signal to it; Kill() also waits for its end.
    void Signal(int signal) const;
    void Kill();

  private:
    void Start(Kind kind);
    void WaitForSocket(const char* program, const std::string& log);

    pid_t pid_ = -1;
    std::string folder_;
    std::string socket_;
    std::string error_;
};

}  // namespace zelta::wayland::testing
