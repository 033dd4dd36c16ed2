/*
 * Runs a private Xvfb as a child process and learns its display number through a pipe. The
 * constructor forks, reads the digits Xvfb writes, then tries connections until one succeeds; both
 * waits share one deadline of 30 seconds. display_ is empty after a failure, and pid_ is -1 when
 * no child is left, so Stop() can be called again by the destructor.
 */
#include "tests/e2e_x11/x_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace zelta::e2e {

XServer::XServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "pipe failed";
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Dies with the test, even when the test is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset", "-screen",
               "0", "640x480x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end closed, read returns 0 once Xvfb exits, and the loop
    // ends then instead of at the deadline. A failed fork ends it the same way, with number empty.
    close(fds[1]);
    std::string number;
    pollfd pfd{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&pfd, 1, 100) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        // A line feed ends the number: "99\n" gives the display ":99".
        if (c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not start (is it installed, with xkb data and xkbcomp?)";
        return;
    }
    display_ = ":" + number;
    // The server announces its number before it accepts clients.
    while (std::chrono::steady_clock::now() < deadline) {
        Display* probe = XOpenDisplay(display_.c_str());
        if (probe != nullptr) {
            XCloseDisplay(probe);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "Xvfb on " + display_ + " accepts no clients";
    display_.clear();
}

XServer::~XServer() {
    Stop();
}

void XServer::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reached after 100 checks 20 ms apart, about 2 seconds; SIGKILL cannot be ignored, so the
    // blocking waitpid returns.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace zelta::e2e
