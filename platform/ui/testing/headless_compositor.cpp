/*
 * Runs weston as a child process in a temporary folder that holds both its socket and its log. The
 * constructor forks, then alternates between checking whether the child has ended and trying to
 * connect, until one succeeds or the time is up. A failure leaves its reason in error_ and socket_
 * empty. The destructor works from whatever pid_ and folder_ were set, so it also cleans up after
 * a failed start.
 */
#include "platform/ui/testing/headless_compositor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

namespace zelta::ui::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr char kSocketName[] = "wayland-test";

// A socket file may exist before anyone listens on it; only a completed connection proves that
// clients are accepted. The probe connection is closed at once.
bool Accepts(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

HeadlessCompositor::HeadlessCompositor() {
    char folder[] = "/tmp/zelta-wayland-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        error_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    folder_ = folder;
    const std::string log = folder_ + "/weston.log";
    pid_ = fork();
    if (pid_ == 0) {
        // Weston creates its socket in this folder, which is why the parent can look for it at
        // folder_ plus kSocketName.
        setenv("XDG_RUNTIME_DIR", folder, 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const int null = open("/dev/null", O_RDWR);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execlp("weston", "weston", "--backend=headless-backend.so", "--socket", kSocketName,
               "--idle-time=0", "--width=1024", "--height=768", static_cast<char*>(nullptr));
        // Reached only if execlp fails. _exit skips the exit handlers and buffers copied from the
        // test program; 127 tells the parent that weston could not be run.
        _exit(127);
    }
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return;
    }
    const std::string socket = folder_ + "/" + kSocketName;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is already reaped, so its number may be reused; -1 keeps the destructor
            // from signalling it.
            pid_ = -1;
            error_ = WIFEXITED(status) && WEXITSTATUS(status) == 127
                         ? "weston did not start (is the package weston installed?)"
                         : "weston ended at start; its log is " + log;
            return;
        }
        if (Accepts(socket)) {
            socket_ = socket;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // pid_ stays set: Running() is false because socket_ is empty, but the destructor still stops
    // the process.
    error_ = "weston did not open its socket in time; its log is " + log;
}

HeadlessCompositor::~HeadlessCompositor() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits for the real end, retrying after signals, so that weston is gone before its folder
        // is removed.
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

}  // namespace zelta::ui::testing
