// The real program ended by a termination signal (what a session's logout
// sends) while a window of its own waits for the user: a notice at start,
// the first start's offer, a dialog or a message box the user opened. It
// ends as closing its window does, the box closed as Escape would close it:
// exit code 0 and the current map saved, nothing else changed. On a private
// X server under openbox, the dialogs opened on the server's own keyboard.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/editor/child_process.h"
// Xlib last: its macros clash with Qt's and gtest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/window_manager.h"
#include "tests/e2e_x11/x_server.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ReadFile;
using zelta::testing::ScratchFolder;
using zelta::testing::WriteFile;

std::string SourceDir() {
    const char* source_dir = std::getenv("ZELTA_SOURCE_DIR");
    return source_dir != nullptr ? source_dir : ZELTA_SOURCE_DIR_DEFAULT;
}

// The windows of the property (a list of windows) on the root.
std::vector<Window> RootWindows(Display* display, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, property, 0),
                           0, 1024, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_WINDOW && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        windows.assign(items, items + count);
    }
    if (data != nullptr) XFree(data);
    return windows;
}

std::string Title(Display* display, Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name != nullptr) title = name;
    if (name != nullptr) XFree(name);
    return title;
}

// Whether the window manager shows a window of that title and has given it
// the keyboard.
bool ShownActive(Display* display, const std::string& title) {
    const std::vector<Window> active = RootWindows(display, "_NET_ACTIVE_WINDOW");
    if (active.empty() || active.front() == 0) return false;
    XWindowAttributes attributes{};
    return Title(display, active.front()) == title &&
           XGetWindowAttributes(display, active.front(), &attributes) &&
           attributes.map_state == IsViewable && e2e::HoldsInputFocus(display, active.front());
}

int IgnoreXErrors(Display*, XErrorEvent*) {
    return 0;
}

// Waits, up to twenty seconds, for the child to end; false when it still runs.
bool EndsSoon(ChildProcess& child) {
    for (int i = 0; i < 400 && child.running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !child.running();
}

// A window to wait for, then the keys that open the next one (evdev codes;
// a code after kShift is pressed with Shift).
struct Step {
    const char* title;
    std::vector<unsigned> keys;
};
constexpr unsigned kShift = 1000;
constexpr unsigned kBackTab = kShift + KEY_TAB;

// The examples' file names map 1 current; the program starts with map 2.
constexpr const char* kSelectedBefore = "Selected= 1";
constexpr const char* kSelectedAfter = "Selected= 2";
constexpr const char* kMainTitle = "Symbols";

enum class File { kExamples, kExamplesWithIgnoredLine, kNone };

struct Case {
    const char* what;
    File file;
    std::vector<Step> steps;  // the last one's window is shown when the signal comes
    int signal;
};

const Case kCases[] = {
    {"the window alone", File::kExamples, {{kMainTitle, {}}}, SIGTERM},
    {"the notice at start", File::kExamplesWithIgnoredLine, {{"Lines ignored", {}}}, SIGTERM},
    {"the notice at start", File::kExamplesWithIgnoredLine, {{"Lines ignored", {}}}, SIGINT},
    {"the notice at start", File::kExamplesWithIgnoredLine, {{"Lines ignored", {}}}, SIGHUP},
    {"the first start's offer", File::kNone, {{"Welcome to Mirla", {}}}, SIGTERM},
    // From the map list back over Help, About and Hide to Settings.
    {"the settings dialog",
     File::kExamples,
     {{kMainTitle, {kBackTab, kBackTab, kBackTab, kBackTab, KEY_SPACE}}, {"Mirla - Settings", {}}},
     SIGTERM},
    // Maptool follows the map list; the tool starts on New Map, which
    // Remove follows, and the first map is chosen.
    {"the map tool's question",
     File::kExamples,
     {{kMainTitle, {KEY_TAB, KEY_SPACE}},
      {"Mirla - Maptool", {KEY_TAB, KEY_SPACE}},
      {"Are You Sure ?", {}}},
     SIGTERM},
    // Export, six back from New Map, asks for a file in Qt's own dialog.
    {"the map tool's file dialog",
     File::kExamples,
     {{kMainTitle, {KEY_TAB, KEY_SPACE}},
      {"Mirla - Maptool", {kBackTab, kBackTab, kBackTab, kBackTab, kBackTab, kBackTab, KEY_SPACE}},
      {"Save As", {}}},
     SIGTERM},
};

void Press(e2e::PhysicalKeyboard& keyboard, unsigned key) {
    if (key < kShift) {
        keyboard.Tap(key);
        return;
    }
    keyboard.Press(KEY_LEFTSHIFT);
    keyboard.Tap(key - kShift);
    keyboard.Release(KEY_LEFTSHIFT);
}

std::string StartText(File file) {
    std::string text = ReadFile(SourceDir() + "/examples/zelta.ini");
    // A key twice in [ZELTA], its last section: the second is ignored.
    if (file == File::kExamplesWithIgnoredLine) text += "ShowWindow=1\n";
    return text;
}

// What closing the window writes: the current map, nothing else.
std::string EndText(const std::string& start) {
    std::string text = start;
    const std::size_t at = text.find(kSelectedBefore);
    if (at != std::string::npos)
        text.replace(at, std::string(kSelectedBefore).size(), kSelectedAfter);
    return text;
}

// Starts the program, opens the case's windows, sends the signal and
// checks the end.
void RunCase(const Case& c, const std::string& display, e2e::PhysicalKeyboard& keyboard) {
    ScratchFolder folder;
    const std::string runtime = folder / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string config = folder / "zelta.ini";
    const std::string start = c.file == File::kNone ? std::string() : StartText(c.file);
    if (c.file != File::kNone) WriteFile(config, start);
    // On the xcb platform Qt opens the session bus, whose library keeps
    // its connection data to the end.
    const std::string suppressions = folder / "lsan.supp";
    WriteFile(suppressions, "leak:libdbus-1.so\n");
    ChildProcess editor(
        BinaryDir() + "/bin/zelta", {"--keyboard", "sim", "--ini", config, "--map", "Symbols"},
        {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime,
         "XDG_CONFIG_HOME=" + folder / "config", "LSAN_OPTIONS=suppressions=" + suppressions},
        folder / "editor");
    for (const Step& step : c.steps) {
        ASSERT_TRUE(WaitUntil(editor, [&] { return ShownActive(keyboard.display(), step.title); }))
            << "no window " << step.title << ": " << editor.Err();
        for (unsigned key : step.keys) Press(keyboard, key);
    }
    editor.Signal(c.signal);
    ASSERT_TRUE(EndsSoon(editor)) << "still running with " << c.steps.back().title;
    EXPECT_EQ(editor.Wait(), 0) << editor.Err();
    if (c.file == File::kNone) {
        EXPECT_FALSE(std::filesystem::exists(config)) << "the offer was not taken";
    } else {
        EXPECT_EQ(ReadFile(config), EndText(start));
    }
}

TEST(TerminationXvfbTest, ASignalEndsTheProgramAsACloseWhateverWaitsForTheUser) {
    e2e::XServer server;
    if (server.display().empty()) GTEST_SKIP() << "no Xvfb: " << server.error();
    XSetErrorHandler(IgnoreXErrors);
    ScratchFolder wm_folder;
    e2e::WindowManager window_manager(server.display(), wm_folder / "openbox-ready");
    ASSERT_TRUE(window_manager.running()) << window_manager.error();
    e2e::PhysicalKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.ready());
    ASSERT_NE(StartText(File::kExamples).find(kSelectedBefore), std::string::npos);
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(c.signal));
        RunCase(c, server.display(), keyboard);
    }
}

}  // namespace
}  // namespace zelta::app::testing
