/*
 * Opens test windows on a private sway and moves the focus between them by running swaymsg against
 * sway's command socket. TestWindow starts a client process on the compositor's socket, and Shown
 * retries Focus until sway finds a window with that app id. The waits on a FocusWatch share one
 * loop, which looks at the focus the watch last read and dispatches the watch when its descriptor
 * becomes readable. A test first moves the focus and then waits for the watch to report it.
 */
#include "tests/wayland/focus_fixture.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/editor/child_process.h"
#include "tests/support/scratch_folder.h"

namespace zelta::wayland::testing {
namespace {

using hook::wayland::FocusedToplevel;
using hook::wayland::FocusWatch;

// sway's socket: sway-ipc.UID.PID.sock in its runtime folder.
std::string CommandSocket(const PrivateCompositor& sway) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(sway.Folder(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("sway-ipc.") && name.ends_with(".sock")) return entry.path().string();
    }
    return {};
}

// Checks up to 1000 times, 10 ms apart, so it waits about ten seconds plus the time the checks
// take, with one last check after the final sleep.
bool Eventually(const std::function<bool()>& check) {
    for (int i = 0; i < 1000; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return check();
}

bool WaitUntil(FocusWatch& watch, const std::function<bool(const FocusedToplevel&)>& seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The focus already known is checked first, so a watch that has it returns without waiting for
    // an event. A negative descriptor ends the wait as a failure.
    while (!seen(watch.focused())) {
        if (watch.fd() < 0 || std::chrono::steady_clock::now() > deadline) return false;
        pollfd readable{watch.fd(), POLLIN, 0};
        // The short timeout brings the loop back to the deadline even when no event comes.
        if (poll(&readable, 1, 100) == 1) watch.Dispatch();
    }
    return true;
}

}  // namespace

TestWindow::TestWindow(const PrivateCompositor& compositor, const std::string& app_id)
    : compositor_(compositor),
      app_id_(app_id),
      report_(std::make_unique<zelta::testing::ScratchFolder>()) {
    client_ = std::make_unique<app::testing::ChildProcess>(
        ZELTA_WAYLAND_CLIENT,
        std::vector<std::string>{"--report", report_->path().string(), "--app-id", app_id},
        std::vector<std::string>{
            "WAYLAND_DISPLAY=" + compositor.Socket(), "XDG_RUNTIME_DIR=" + compositor.Folder(),
            "LSAN_OPTIONS=suppressions=" ZELTA_SOURCE_DIR_DEFAULT "/tests/wayland/lsan.supp"},
        (report_->path() / "client").string());
}

// Defined here, where both member types are complete; the header only declares them. Members go in
// reverse order, so the client is destroyed before the folder it reports into.
TestWindow::~TestWindow() = default;

bool TestWindow::Shown() {
    return Eventually([&] { return Focus(compositor_, app_id_); });
}

bool Focus(const PrivateCompositor& sway, const std::string& app_id) {
    const std::string socket = CommandSocket(sway);
    if (socket.empty()) return false;
    const std::string command =
        "swaymsg -q -s '" + socket + "' '[app_id=\"" + app_id + "\"] focus' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool FocusBecomes(FocusWatch& watch, const std::string& app_id) {
    return WaitUntil(watch, [&](const FocusedToplevel& focused) {
        return focused.any && focused.app_id == app_id;
    });
}

bool FocusGone(FocusWatch& watch) {
    return WaitUntil(watch, [](const FocusedToplevel& focused) { return !focused.any; });
}

}  // namespace zelta::wayland::testing
