/*
 * Runs the editor as a child process and turns control ids into pointer clicks on its window. The
 * constructor builds the state in order: control rectangles from an in-process layout, the display
 * connection, the child, the window found by its title, then the window's origin on the root. A
 * failure on the way leaves its reason in error_, which a caller reads before clicking. Click adds
 * that origin to a control's centre, so it relies on the window staying where it was found.
 */
#include "tests/e2e_x11/editor_window.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "resources/templates.h"
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace zelta::e2e {

namespace {

// A window without a name gives an empty title. Xlib allocates the name, so it is copied before
// XFree.
std::string Title(Display* display, Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
    return title;
}

}  // namespace

EditorWindow::EditorWindow(const std::string& display, const std::string& ini,
                           const std::string& folder, const std::string& title) {
    ui::Dialog layout(resources::Template("MAIN"));
    layout.Create();
    for (ui::Control* control : layout.Controls()) {
        // Copied by value, because the layout and its widgets end with the constructor.
        controls_[control->Id()] = control->Widget()->geometry();
    }
    const QSize size = layout.size();

    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) {
        error_ = "cannot open " + display;
        return;
    }
    const std::string program = app::testing::BinaryDir() + "/bin/zelta";
    // In a sanitizer build: the session bus library keeps its connection for
    // the life of the process, which is no leak of the editor's.
    const std::string suppressions = folder + "/lsan.supp";
    zelta::testing::WriteFile(suppressions, "leak:libdbus-1.so\n");
    child_ = std::make_unique<app::testing::ChildProcess>(
        program, std::vector<std::string>{"--keyboard", "x11", "--ini", ini, "--no-3d"},
        std::vector<std::string>{"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                 "XDG_RUNTIME_DIR=" + folder, "XDG_CONFIG_HOME=" + folder,
                                 "LSAN_OPTIONS=suppressions=" + suppressions, "WAYLAND_DISPLAY"},
        folder + "/zelta");
    // Up to 600 looks 50 ms apart, about 30 s, cut short when the child exits.
    for (int i = 0; i < 600 && window_ == 0 && child_->running(); ++i) {
        window_ = FindWindow(title);
        if (window_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (window_ == 0) {
        error_ = "no editor window titled \"" + title + "\": " + child_->Err();
        return;
    }
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    origin_ = QPoint(x, y);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    // On a mismatch window_ stays set and the child keeps running; only error_ tells the caller.
    if (attributes.width != size.width() || attributes.height != size.height()) {
        error_ = "the window's size differs from the layout's: the controls cannot be found";
    }
}

EditorWindow::~EditorWindow() {
    Stop();
    if (display_ != nullptr) XCloseDisplay(display_);
}

int EditorWindow::Stop() {
    if (!child_) return -1;
    if (child_->running()) child_->Signal(SIGTERM);
    // SIGTERM gets about 10 s (200 times 50 ms) before SIGKILL, so a hung editor cannot block Wait
    // for ever.
    for (int i = 0; i < 200 && child_->running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (child_->running()) child_->Signal(SIGKILL);
    return child_->Wait();
}

// Qt maps its top-level windows as children of the root (no window manager
// here); the title names the current map.
unsigned long EditorWindow::FindWindow(const std::string& title) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        return 0;
    }
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        // A window counts only once it is viewable, so the constructor's loop keeps waiting while
        // it is unmapped.
        if (!XGetWindowAttributes(display_, children[i], &attributes) ||
            attributes.map_state != IsViewable) {
            continue;
        }
        if (Title(display_, children[i]) == title) found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

void EditorWindow::Click(int id) {
    auto control = controls_.find(id);
    if (control == controls_.end() || display_ == nullptr) return;
    // With the origin at (100, 50), a control at (10, 20) sized 80 by 24 has its centre at (49,
    // 31) and is clicked at (149, 81).
    const QPoint at = origin_ + control->second.center();
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    // Returns once the server has processed the events, not once the editor has reacted to them.
    XSync(display_, False);
}

}  // namespace zelta::e2e
