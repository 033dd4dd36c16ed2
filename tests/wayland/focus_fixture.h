// What the focus tests share on a private sway: a test window of a chosen app
// id, the focus moved through sway's command socket, and waits for a watch
// to see a focus, reading it only when its descriptor is readable.
#pragma once

#include <memory>
#include <string>

#include "platform/hook/wayland/toplevel_focus_watch.h"
#include "tests/wayland/private_compositor.h"

namespace zelta::app::testing {
class ChildProcess;
}
namespace zelta::testing {
class ScratchFolder;
}

namespace zelta::wayland::testing {

// Our test client (zelta-wayland-client) with app_id, for as long as the
// object lives.
class TestWindow {
  public:
    TestWindow(const PrivateCompositor& compositor, const std::string& app_id);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Waits until sway knows the window (and so focuses it).
    bool Shown();

  private:
    const PrivateCompositor& compositor_;
    std::string app_id_;
    std::unique_ptr<zelta::testing::ScratchFolder> report_;
    std::unique_ptr<app::testing::ChildProcess> client_;
};

// Runs "[app_id="ID"] focus" on sway's command socket: true when sway did it
// (a window of that app id is there).
bool Focus(const PrivateCompositor& sway, const std::string& app_id);

// Waits (ten seconds at most: a hang, not a speed) until watch sees the
// focus on app_id, or on no window at all.
bool FocusBecomes(hook::wayland::FocusWatch& watch, const std::string& app_id);
bool FocusGone(hook::wayland::FocusWatch& watch);

}  // namespace zelta::wayland::testing
