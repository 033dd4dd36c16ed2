// Runs a program as a child process with an environment of the test's
// choosing and collects what it printed.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace zelta::app::testing {

// The build's folder, for the programs under test.
inline std::string BinaryDir() {
    const char* binary_dir = std::getenv("ZELTA_BINARY_DIR");
    return binary_dir != nullptr ? binary_dir : ZELTA_BINARY_DIR_DEFAULT;
}

class ChildProcess {
  public:
    // Starts program with arguments; environment entries "NAME=value" are set
    // and entries "NAME" (without "=") removed from the test's environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, const std::string& output_prefix)
        : out_path_(output_prefix + ".out"), err_path_(output_prefix + ".err") {
        pid_ = ::fork();
        if (pid_ != 0) return;
        for (const std::string& entry : environment) {
            auto equals = entry.find('=');
            if (equals == std::string::npos) {
                ::unsetenv(entry.c_str());
            } else {
                ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
            }
        }
        int out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, 1);
        ::dup2(err, 2);
        int null_input = ::open("/dev/null", O_RDONLY);
        ::dup2(null_input, 0);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ~ChildProcess() {
        if (running()) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() {
        if (exited_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
        Record(status);
        return false;
    }
    // Waits for the end; the exit code, or -1 after a signal.
    int Wait() {
        int status = 0;
        if (!exited_ && ::waitpid(pid_, &status, 0) == pid_) Record(status);
        return code_;
    }
    void Signal(int signal) { ::kill(pid_, signal); }
    pid_t pid() const { return pid_; }
    std::string Out() const { return zelta::testing::ReadFile(out_path_); }
    std::string Err() const { return zelta::testing::ReadFile(err_path_); }

  private:
    void Record(int status) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string out_path_;
    std::string err_path_;
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
};

// Waits until check() holds or child has ended; false when it ended first
// or did not get there in a minute (a hung start).
template <typename Check>
bool WaitUntil(ChildProcess& child, Check check) {
    for (int i = 0; i < 1200; ++i) {
        if (check()) return true;
        if (!child.running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace zelta::app::testing
