/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The number doubles
 * as the ready signal: the constructor blocks until a full line arrives, the pipe closes or the
 * wait times out. An empty number means failure, with the reason in error_.
 */
#include "platform/ui/testing/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zelta::ui::testing {
namespace {

constexpr int kStartTimeoutMs = 20000;

// Reads the display number Xvfb writes once it accepts clients.
std::string ReadDisplayNumber(int fd) {
    std::string number;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        // The timeout applies to each wait for a byte, not to the whole number.
        const int polled = poll(&ready, 1, kStartTimeoutMs);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return {};
        char ch;
        const ssize_t got = read(fd, &ch, 1);
        if (got < 0 && errno == EINTR) continue;
        // Zero means that the last write end closed, as when Xvfb ends early. Digits without a
        // newline are discarded.
        if (got <= 0) return {};
        if (ch == '\n') return number;
        number.push_back(ch);
    }
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Only the write end reaches Xvfb; -displayfd picks a free display.
        const int fd = dup(pipe_fds[1]);
        // dup() clears close-on-exec, so this copy survives execlp while the two original pipe
        // ends close.
        const std::string fd_text = std::to_string(fd);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1024x768x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held a write end, the read could never see the pipe close, and a failed
    // start would last the full timeout.
    close(pipe_fds[1]);
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        close(pipe_fds[0]);
        return;
    }
    const std::string number = ReadDisplayNumber(pipe_fds[0]);
    close(pipe_fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start (is the package xvfb installed?)";
        // pid_ remains set, so the destructor still reaps the child.
        return;
    }
    name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace zelta::ui::testing
