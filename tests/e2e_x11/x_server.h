// A private Xvfb for one test: started on a display number the server picks
// itself (-displayfd), so that tests running side by side never collide, and
// stopped with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace zelta::e2e {

class XServer {
  public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server did not start (reason in error()).
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }
    // Stops the server now, as a crash or the end of a session would.
    void Stop();

  private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

}  // namespace zelta::e2e
