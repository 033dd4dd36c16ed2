// `zelta-cli run` as a child process: started with arguments, its standard
// output read line by line, stopped with SIGTERM.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelta::e2e {

class MirlaProcess {
  public:
    // Starts $ZELTA_BINARY_DIR/tools/cli/zelta-cli (or the zelta-cli of this
    // build when the variable is not set) with args and the
    // environment given as "NAME=value" overrides (an empty value unsets).
    MirlaProcess(const std::vector<std::string>& args, const std::vector<std::string>& env);
    ~MirlaProcess();
    MirlaProcess(const MirlaProcess&) = delete;
    MirlaProcess& operator=(const MirlaProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits for the next line of standard output; false when none came.
    bool ReadLine(std::string& line, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Waits until standard error holds text; returns what it holds.
    std::string WaitForStderr(const std::string& text,
                              std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Sends SIGTERM and returns the exit code (-1 when it did not exit).
    int Stop();
    // Kills the process with SIGKILL, as a crash would; true once it is gone.
    bool Kill();
    // Waits for the process to exit by itself; returns its exit code or -1.
    int Wait(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Standard output lines not yet read plus what is still to come, and all
    // of standard error, after the process ended.
    const std::string& stderr_text() const { return err_; }

  private:
    void Drain(int timeout_ms);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_;
    std::string err_;
    int exit_code_ = -1;
};

}  // namespace zelta::e2e
