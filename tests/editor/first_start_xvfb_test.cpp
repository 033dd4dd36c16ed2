// The first start of the real program on a private X server, without a
// configuration file: the offer comes, is answered on the server's own
// keyboard, and the main window comes up in its normal size (not minimized,
// which on a desktop without a panel is not seen at all).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor/child_process.h"
// Xlib last: its macros clash with Qt's and gtest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/e2e_x11/named_window.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/x_server.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ScratchFolder;
using zelta::testing::Value;

constexpr unsigned kEnter = 28;
constexpr unsigned kEscape = 1;

bool Viewable(Display* display, const std::string& name) {
    Window window = e2e::FindNamedWindow(display, name);
    XWindowAttributes attributes{};
    return window != 0 && XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

// Whether the window asks the window manager to show it normal, not
// minimized (without a window manager a minimized window is mapped too).
bool AsksForNormal(Display* display, const std::string& name) {
    XWMHints* hints = XGetWMHints(display, e2e::FindNamedWindow(display, name));
    if (hints == nullptr) return true;
    const bool normal = (hints->flags & StateHint) == 0 || hints->initial_state == NormalState;
    XFree(hints);
    return normal;
}

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

TEST(FirstStartXvfbTest, TheOfferIsAnsweredAndTheWindowComesUpNormal) {
    struct Case {
        unsigned key;
        const char* title;  // of the main window afterwards
        bool written;
    } cases[] = {
        {kEnter, "German", true},   // the first button: the example maps, map 1 current
        {kEscape, "Mirla", false},  // nothing chosen: no file, the title when off
    };
    e2e::XServer server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb: " << server.error();
    XSetErrorHandler(IgnoreXErrors);
    e2e::PhysicalKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.ready());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScratchFolder folder;
        const std::string runtime = folder / "runtime";
        std::filesystem::create_directory(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        const std::string config = folder / "config/zelta/ZELTA.INI";
        // On the xcb platform Qt opens the session bus, whose library keeps
        // its connection data to the end.
        const std::string suppressions = folder / "lsan.supp";
        zelta::testing::WriteFile(suppressions, "leak:libdbus-1.so\n");
        ChildProcess editor(BinaryDir() + "/bin/zelta", {"--keyboard", "sim"},
                            {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY=" + server.display(),
                             "XDG_RUNTIME_DIR=" + runtime, "XDG_CONFIG_HOME=" + folder / "config",
                             "LSAN_OPTIONS=suppressions=" + suppressions},
                            folder / "editor");
        ASSERT_TRUE(WaitUntil(editor, [&] {
            return Viewable(keyboard.display(), "Welcome to Mirla");
        })) << editor.Err();
        keyboard.Tap(c.key);
        EXPECT_TRUE(WaitUntil(editor, [&] { return Viewable(keyboard.display(), c.title); }))
            << editor.Err();
        EXPECT_TRUE(AsksForNormal(keyboard.display(), c.title));
        EXPECT_EQ(std::filesystem::exists(config), c.written);
        if (c.written) {
            EXPECT_EQ(Value(config, "ZELTA", "ShowWindow"), "1");
        }
        editor.Signal(SIGTERM);
        EXPECT_EQ(editor.Wait(), 0) << editor.Err();
    }
}

}  // namespace
}  // namespace zelta::app::testing
