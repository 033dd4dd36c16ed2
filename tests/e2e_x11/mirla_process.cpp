/*
 * Forks the program with its standard output and error on two pipes and collects both in out_ and
 * err_. ReadLine, WaitForStderr and Wait all read through Drain, which empties both pipes, so the
 * child does not block on one full pipe while the test waits on the other. pid_ is positive only
 * while there is a child still to be reaped; Wait, Kill and Stop set it to -1 after waitpid, so
 * that no later signal can reach a reused process id.
 */
#include "tests/e2e_x11/mirla_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace zelta::e2e {

MirlaProcess::MirlaProcess(const std::vector<std::string>& args,
                           const std::vector<std::string>& env) {
    const char* dir = std::getenv("ZELTA_BINARY_DIR");
    std::string program =
        dir != nullptr ? std::string(dir) + "/tools/cli/zelta-cli" : std::string(ZELTA_CLI_PATH);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // Dies with the test, even when the test is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        for (const std::string& entry : env) {
            std::size_t eq = entry.find('=');
            std::string name = entry.substr(0, eq);
            std::string value = entry.substr(eq + 1);
            // "WAYLAND_DISPLAY=" splits into that name and an empty value, so the variable is
            // removed, not set to "".
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("run")};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and the buffered output
        // that fork copied from the test.
        _exit(127);
    }
    // While the parent held a write end, its reads would never see the end of the output after the
    // child exits.
    close(out[1]);
    close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    // Drain reads until nothing is left, which on a blocking descriptor would hang.
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

MirlaProcess::~MirlaProcess() {
    Stop();
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
}

void MirlaProcess::Drain(int timeout_ms) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    // The result is not needed: the reads below return at once on an empty pipe. poll skips a
    // negative descriptor, so without a child this just waits out the time.
    poll(fds, 2, timeout_ms);
    char buffer[4096];
    ssize_t n;
    while (out_fd_ >= 0 && (n = read(out_fd_, buffer, sizeof buffer)) > 0) out_.append(buffer, n);
    while (err_fd_ >= 0 && (n = read(err_fd_, buffer, sizeof buffer)) > 0) err_.append(buffer, n);
}

bool MirlaProcess::ReadLine(std::string& line, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::size_t end = out_.find('\n');
        if (end != std::string::npos) {
            line = out_.substr(0, end);
            // What follows the newline stays for the next call: "a\nb" gives "a" and keeps "b"
            // until its own newline comes.
            out_.erase(0, end + 1);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Drain(20);
    }
}

std::string MirlaProcess::WaitForStderr(const std::string& text, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // err_ is never consumed, so text that came earlier matches at once. After a timeout the
    // caller must search the result itself.
    while (err_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        Drain(20);
    }
    return err_;
}

int MirlaProcess::Wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return exit_code_;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        Drain(10);
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Output written just before the exit may still be in the pipes.
            Drain(0);
            // A death by signal gives 128 plus its number, as in a shell: SIGKILL (9) gives 137.
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exit_code_;
        }
    }
    return -1;
}

bool MirlaProcess::Kill() {
    if (pid_ <= 0) return false;
    kill(pid_, SIGKILL);
    int status = 0;
    bool gone = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return gone;
}

int MirlaProcess::Stop() {
    if (pid_ <= 0) return exit_code_;
    kill(pid_, SIGTERM);
    int code = Wait();
    // -1 with pid_ still set means that Wait ran out of time. The child is then killed and reaped,
    // but the caller still gets -1.
    if (code == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    return code;
}

}  // namespace zelta::e2e
