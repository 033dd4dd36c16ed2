/*
 * Starts openbox as a child process for a test and, separately, tells where the keyboard focus is.
 * The constructor forks openbox, then polls over an Xlib connection of its own until the root
 * names a live manager and the start-up command has made its file, or until openbox ends or 20
 * seconds pass. A failure leaves its reason in error_, and pid_ tells the destructor whether a
 * process is left to end.
 */
#include "tests/e2e_x11/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace zelta::e2e {

bool HoldsInputFocus(Display* display, unsigned long window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // Climbs from the focused window through its parents, since the focus may be on a child of
    // window. The values 0 (None) and PointerRoot are not windows and cannot be queried; reaching
    // the root means window was not on the way up.
    while (focus != 0 && focus != PointerRoot && focus != DefaultRootWindow(display)) {
        if (focus == window) return true;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        focus = parent;
    }
    return false;
}

namespace {

// Whether the root names a window manager's check window that still exists
// and names itself (EWMH), so that a stale property left by an earlier one
// does not count.
bool Managed(Display* display) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    auto window_of = [&](Window window, Window* out) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &count, &after, &data) == Success &&
                     type == XA_WINDOW && format == 32 && count == 1;
        // Xlib hands format 32 items over as unsigned long, 8 bytes each on 64-bit Linux, so they
        // must not be read through a 32-bit type.
        if (found) *out = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
        if (data != nullptr) XFree(data);
        return found;
    };
    Window named = 0, self = 0;
    return window_of(DefaultRootWindow(display), &named) && window_of(named, &self) &&
           self == named;
}

}  // namespace

WindowManager::WindowManager(const std::string& display, const std::string& ready) {
    std::string startup = "touch '" + ready + "'";
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("DISPLAY", display.c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", "--startup", startup.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    Display* probe = XOpenDisplay(display.c_str());
    if (pid_ < 0 || probe == nullptr) {
        error_ = "could not start openbox";
        if (probe != nullptr) XCloseDisplay(probe);
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool managed = false;
    while (!managed && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // waitpid has reaped the child, so its process number may be given to another process;
            // -1 keeps the destructor from signalling that one.
            pid_ = -1;
            error_ = "openbox ended at once (is it installed?)";
            break;
        }
        // Before its start-up command has run, openbox drops map requests.
        managed = Managed(probe) && access(ready.c_str(), F_OK) == 0;
        if (!managed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(probe);
    if (!managed && error_.empty()) error_ = "openbox did not start managing windows";
}

WindowManager::~WindowManager() {
    // kill with -1 would signal every process the user may signal, so a failed fork or a reaped
    // child must stop here.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace zelta::e2e
