// Hide and the second start that brings the window back, with two real
// editors on a private X server: the Hide button clicked and the question
// answered on the server's own devices.
#include <gtest/gtest.h>

#include <QRect>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "resources/ids/main_window_ids.h"
#include "resources/templates.h"
#include "tests/editor/child_process.h"
// Xlib last: its macros clash with Qt's and gtest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/e2e_x11/named_window.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/x_server.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ScratchFolder;
using zelta::testing::Value;
using zelta::testing::WriteFile;

constexpr unsigned kEnter = 28;

std::string Program() {
    return BinaryDir() + "/bin/zelta";
}

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return window != 0 && XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// Windows come and go while the test looks at them.
int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// Where the Hide button is inside the main window's client area.
QRect HideButtonRect() {
    ui::Dialog probe(resources::Template("MAIN"));
    probe.Create();
    return probe.ItemWidget(resources::main_ids::kHide)->geometry();
}

// Clicks the first pointer button at x, y of the screen.
void Click(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

class HideSecondStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (server_.display().empty()) GTEST_SKIP() << "no Xvfb: " << server_.error();
        std::filesystem::create_directory(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        WriteFile(config_, "[MAPS]\nWork=\n[ZELTA]\nShowWindow=1\nTitleWhenOff=Idle\n");
        XSetErrorHandler(IgnoreXErrors);
        // On the xcb platform Qt opens the session bus, whose library keeps
        // its connection data to the end (as for the test programs).
        WriteFile(suppressions_, "leak:libdbus-1.so\n");
        keyboard_ = std::make_unique<e2e::PhysicalKeyboard>(server_.display());
        ASSERT_TRUE(keyboard_->ready());
    }

    std::unique_ptr<ChildProcess> Start(const std::string& name) {
        return std::make_unique<ChildProcess>(
            Program(), std::vector<std::string>{"--keyboard", "sim", "--ini", config_},
            std::vector<std::string>{"QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                                     "DISPLAY=" + server_.display(), "XDG_RUNTIME_DIR=" + runtime_,
                                     "XDG_CONFIG_HOME=" + folder_ / "config",
                                     "LSAN_OPTIONS=suppressions=" + suppressions_},
            folder_ / name);
    }
    Display* display() { return keyboard_->display(); }

    e2e::XServer server_;
    ScratchFolder folder_;
    std::string runtime_ = folder_ / "runtime";
    std::string config_ = folder_ / "zelta.ini";
    std::string suppressions_ = folder_ / "lsan.supp";
    std::unique_ptr<e2e::PhysicalKeyboard> keyboard_;
};

TEST_F(HideSecondStartTest, HiddenWindowComesBackAtTheSecondStart) {
    auto first = Start("first");
    Window main_window = 0;
    ASSERT_TRUE(WaitUntil(*first, [&] {
        main_window = e2e::FindNamedWindow(display(), "Idle");
        return Viewable(display(), main_window);
    })) << first->Err();

    // Click Hide; the question comes; Enter answers "OK".
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display(), main_window, DefaultRootWindow(display()), 0, 0, &x, &y,
                          &child);
    const QRect hide = HideButtonRect();
    Click(display(), x + hide.center().x(), y + hide.center().y());
    Window question = 0;
    ASSERT_TRUE(WaitUntil(*first, [&] {
        question = e2e::FindNamedWindow(display(), "Remember !");
        return Viewable(display(), question);
    })) << "the question did not come";
    keyboard_->Tap(kEnter);
    ASSERT_TRUE(WaitUntil(*first, [&] {
        return !Viewable(display(), main_window) && Value(config_, "ZELTA", "ShowWindow") == "0";
    })) << first->Err();
    EXPECT_FALSE(Viewable(display(), question));
    EXPECT_TRUE(first->running()) << "hidden, it runs on";

    // The second start brings the first copy's window back, normal, and ends.
    auto second = Start("second");
    EXPECT_EQ(second->Wait(), 0) << second->Err();
    EXPECT_NE(second->Out().find("(normal)"), std::string::npos) << second->Out();
    EXPECT_TRUE(WaitUntil(*first, [&] { return Viewable(display(), main_window); }));
    EXPECT_EQ(Value(config_, "ZELTA", "ShowWindow"), "2");

    first->Signal(SIGTERM);
    EXPECT_EQ(first->Wait(), 0) << first->Err();
}

}  // namespace
}  // namespace zelta::app::testing
