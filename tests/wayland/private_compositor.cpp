/*
 * Runs sway or weston without a screen as a child process, in a temporary folder that serves as
 * its runtime directory and holds its log. The constructor makes the folder, forks, and polls
 * until the compositor's socket accepts a connection or the child ends or time runs out. Failures
 * don't throw; they leave a message in error_. A positive pid_ means a child that has not been
 * reaped, and signalling and ending it depend on that. The destructor stops the child first and
 * then removes the folder.
 */
#include "tests/wayland/private_compositor.h"

#include <fcntl.h>
#include <grp.h>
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
#include <fstream>
#include <sstream>
#include <thread>

namespace zelta::wayland::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kEndTimeout = std::chrono::seconds(5);
constexpr uid_t kNobody = 65534;
// Starts with "wayland-", the prefix FindSocket looks for, so weston's socket is found the same
// way as sway's.
constexpr char kWestonSocket[] = "wayland-test";

constexpr char kSwayConfig[] =
    "# A bare compositor for tests: no bar, no XWayland, one output.\n"
    "xwayland disable\n"
    "output HEADLESS-1 resolution 1024x768\n"
    "default_border none\n";

// Tries a real connection, because a socket's file can exist before its owner listens on it.
bool Accepts(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// The socket a compositor opened in folder: "wayland-N" beside its lock.
std::string FindSocket(const std::string& folder) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        // The lock file shares the prefix, so it is left out by its ending before a connection is
        // tried.
        if (name.rfind("wayland-", 0) == 0 && !name.ends_with(".lock") &&
            Accepts(entry.path().string())) {
            return entry.path().string();
        }
    }
    return {};
}

// Runs in the child between fork and exec. The copies made by dup2 stay open across exec, so the
// compositor's output and errors both reach the log.
void RedirectOutput(const std::string& log) {
    const int null = open("/dev/null", O_RDWR);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
}

// In the child: becomes nobody when it is root, as sway wants.
void DropRoot() {
    if (getuid() != 0) return;
    // The order matters: once the user id is given up, the process may no longer change its
    // groups. A failure ends the child with 126 so that the compositor doesn't go on as root.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
}

[[noreturn]] void ExecSway(const std::string& folder) {
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    setenv("WLR_RENDERER", "pixman", 1);
    setenv("HOME", folder.c_str(), 1);
    DropRoot();
    const std::string config = folder + "/sway.config";
    execlp("sway", "sway", "--config", config.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails. WaitForSocket reads 127 as a program that could not be
    // started, as a shell would report it.
    _exit(127);
}

[[noreturn]] void ExecWeston() {
    execlp("weston", "weston", "--backend=headless-backend.so", "--socket", kWestonSocket,
           "--idle-time=0", "--width=1024", "--height=768", static_cast<char*>(nullptr));
    _exit(127);
}

}  // namespace

PrivateCompositor::PrivateCompositor(Kind kind) {
    char folder[] = "/tmp/zelta-compositor-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        error_ = std::string("mkdtemp: ") + std::strerror(errno);
        return;
    }
    folder_ = folder;
    if (kind == Kind::kSway) {
        std::ofstream(folder_ + "/sway.config") << kSwayConfig;
        // mkdtemp makes the folder for its creator alone, so when the tests run as root it has to
        // be handed to the user that sway will run as, or sway could neither read its config nor
        // open its socket there.
        if (getuid() == 0) {
            if (chown(folder, kNobody, kNobody) != 0 ||
                chown((folder_ + "/sway.config").c_str(), kNobody, kNobody) != 0) {
                error_ = std::string("chown: ") + std::strerror(errno);
                return;
            }
        }
    }
    Start(kind);
}

void PrivateCompositor::Start(Kind kind) {
    const char* program = kind == Kind::kSway ? "sway" : "weston";
    const std::string log = folder_ + "/" + program + ".log";
    pid_ = fork();
    if (pid_ == 0) {
        // Set after the fork, so the test process keeps its own environment. Removing the display
        // variables keeps the compositor from reaching the session the tests run in.
        setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
        setenv("XKB_DEFAULT_LAYOUT", "us", 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        RedirectOutput(log);
        // Neither exec function returns, so the child can't fall through into the parent's code
        // below.
        if (kind == Kind::kSway) ExecSway(folder_);
        ExecWeston();
    }
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return;
    }
    WaitForSocket(program, log);
}

void PrivateCompositor::WaitForSocket(const char* program, const std::string& log) {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Looks for an early end before looking for the socket, so a child that fails is reported
        // at once instead of after the full 20 seconds.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child has been reaped and its number may be given to another process, so the
            // destructor and Signal must not use it again.
            pid_ = -1;
            error_ = WIFEXITED(status) && WEXITSTATUS(status) == 127
                         ? std::string(program) + " did not start (is its package installed?)"
                         : std::string(program) + " ended at start; its log is " + log;
            return;
        }
        socket_ = FindSocket(folder_);
        if (!socket_.empty()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = std::string(program) + " did not open its socket in time; its log is " + log;
}

PrivateCompositor::~PrivateCompositor() {
    if (pid_ > 0) {
        // A stopped process doesn't act on SIGTERM until it is continued.
        kill(pid_, SIGCONT);  // a test may have stopped it
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + kEndTimeout;
        // waitpid returns 0 while the child still runs and reaps it once it has ended. After five
        // seconds, Kill ends it by force.
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                Kill();
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string PrivateCompositor::Log() const {
    // One object starts one program, so at most one of these logs is there; with neither, the
    // result is empty.
    for (const char* name : {"/sway.log", "/weston.log"}) {
        std::ifstream stream(folder_ + name);
        if (stream) {
            std::ostringstream text;
            text << stream.rdbuf();
            return text.str();
        }
    }
    return {};
}

void PrivateCompositor::Signal(int signal) const {
    // The check keeps -1 away from kill, which would take it as every process this user may
    // signal.
    if (pid_ > 0) kill(pid_, signal);
}

void PrivateCompositor::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Waits until the child is reaped, trying again when a signal interrupts the wait, so no
    // zombie is left before pid_ is cleared.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace zelta::wayland::testing
