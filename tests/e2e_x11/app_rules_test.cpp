// Application rules on X11, end to end: `zelta-cli run --keyboard x11`
// follows the focused application, under openbox (the window manager's
// _NET_ACTIVE_WINDOW) and without a window manager (the input focus), and
// the same key types the rule's map's text in one application and the
// chosen map's in another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/e2e_x11/app_window.h"
#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/window_manager.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"

// Xlib last: its macros clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

constexpr unsigned kE = 18, kBracket = 26, kA = 30, kLeftShift = 42, kF12 = 88;

// Main is chosen; the rule gives application "ruled" map Greek, whose A types
// another letter and which lacks E and the dead key.
constexpr char kIni[] =
    "[MAPS]\nMain=\nGreek=\n+acute=\n"
    "[Main]\n88_N=!\n30_N=x\n30_S=X\n26_N=+acute,'\n"
    "[Greek]\n88_N=!\n30_N=y\n30_S=Y\n"
    "[+acute]\n18_N=\\233\n"
    "[Applications]\nRUL?D=Greek\n"
    "[ZELTA]\nSelected= 1\n";

class X11AppRules : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << server_.error();
        ini_ = folder_.path().string() + "/zelta.ini";
        std::ofstream(ini_, std::ios::binary) << kIni;
        keyboard_ = std::make_unique<PhysicalKeyboard>(server_.display());
        ASSERT_TRUE(keyboard_->ready());
        // A held key must not repeat while the focus moves.
        XAutoRepeatOff(keyboard_->display());
        XSync(keyboard_->display(), False);
    }

    void TearDown() override {
        if (keyboard_ != nullptr) {
            keyboard_->ReleaseAll();
            // Mirla lets go of a modifier it pressed again once it hears the
            // release, a moment later.
            bool up = mirla_ == nullptr;
            for (int i = 0; i < 200 && !up; ++i) {
                up = keyboard_->KeysDown().empty();
                if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            EXPECT_TRUE(up) << "a key stayed down";
        }
        if (mirla_ != nullptr) {
            EXPECT_EQ(mirla_->Stop(), 0) << mirla_->stderr_text();
        }
    }

    void StartWindowManager() {
        window_manager_ = std::make_unique<WindowManager>(
            server_.display(), folder_.path().string() + "/openbox-ready");
        ASSERT_TRUE(window_manager_->running()) << window_manager_->error();
    }

    std::unique_ptr<AppWindow> MakeWindow(const char* instance, const char* class_name,
                                          pid_t pid = 0) {
        auto window = std::make_unique<AppWindow>(server_.display(), instance, class_name, pid);
        EXPECT_TRUE(window->mapped()) << instance;
        return window;
    }

    // Starts Mirla and waits until its grabs are in place: F12 types "!"
    // into ready, which has the focus.
    void StartMirla(AppWindow& ready) {
        mirla_ = std::make_unique<MirlaProcess>(
            std::vector<std::string>{"--ini", ini_, "--keyboard", "x11"},
            std::vector<std::string>{"DISPLAY=" + server_.display()});
        ASSERT_NE(mirla_->WaitForStderr("translating").find("translating"), std::string::npos);
        bool typed = false;
        for (int attempt = 0; attempt < 100 && !typed; ++attempt) {
            keyboard_->Tap(kF12);
            typed = ready.WaitForCharacters(1, 100ms);
        }
        ASSERT_TRUE(typed) << mirla_->stderr_text();
        ready.Collect(50ms);
        ready.Clear();
    }

    // Taps key and waits until window has count characters in all.
    static bool TapInto(PhysicalKeyboard& keyboard, unsigned key, AppWindow& window,
                        std::size_t count) {
        keyboard.Tap(key);
        return window.WaitForCharacters(count, 3s);
    }

    static bool NeverSaw(const AppWindow& window, unsigned evdev) {
        for (unsigned keycode : window.keycodes()) {
            if (keycode == evdev + 8) return false;
        }
        return true;
    }

    XServer server_;
    zelta::testing::ScratchFolder folder_;
    std::string ini_;
    std::unique_ptr<WindowManager> window_manager_;
    std::unique_ptr<PhysicalKeyboard> keyboard_;
    std::unique_ptr<MirlaProcess> mirla_;
};

// The key is pressed as soon as the window manager has moved the focus: the
// backend reads the change before the key, so no wait for Mirla is needed.
TEST_F(X11AppRules, EachApplicationTypesItsOwnMapAcrossAHundredFocusChanges) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    auto ruled = MakeWindow("ruled", "Ruled");
    auto plain = MakeWindow("plain", "Plain");
    ASSERT_TRUE(plain->Activate());
    ASSERT_NO_FATAL_FAILURE(StartMirla(*plain));
    for (std::size_t round = 1; round <= 100; ++round) {
        ASSERT_TRUE(ruled->Activate()) << round;
        ASSERT_TRUE(TapInto(*keyboard_, kA, *ruled, round)) << round << ": " << ruled->text();
        ASSERT_TRUE(plain->Activate()) << round;
        ASSERT_TRUE(TapInto(*keyboard_, kA, *plain, round)) << round << ": " << plain->text();
    }
    ruled->Collect(100ms);
    plain->Collect(0ms);
    EXPECT_EQ(ruled->text(), std::string(100, 'y'));
    EXPECT_EQ(plain->text(), std::string(100, 'x'));
    EXPECT_TRUE(NeverSaw(*ruled, kA));
    EXPECT_TRUE(NeverSaw(*plain, kA));
}

// A letter held while the focus moves ends in the application where it went
// down, and a held Shift counts in the next one.
TEST_F(X11AppRules, KeysHeldWhileTheFocusMoves) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    auto ruled = MakeWindow("ruled", "Ruled");
    auto plain = MakeWindow("plain", "Plain");
    ASSERT_TRUE(ruled->Activate());
    ASSERT_NO_FATAL_FAILURE(StartMirla(*ruled));

    keyboard_->Press(kA);
    ASSERT_TRUE(ruled->WaitForCharacters(1));
    ASSERT_TRUE(plain->Activate());
    keyboard_->Release(kA);
    ASSERT_TRUE(TapInto(*keyboard_, kA, *plain, 1));

    keyboard_->Press(kLeftShift);
    ASSERT_TRUE(TapInto(*keyboard_, kA, *plain, 2));
    ASSERT_TRUE(ruled->Activate());
    ASSERT_TRUE(TapInto(*keyboard_, kA, *ruled, 2));
    keyboard_->Release(kLeftShift);

    ruled->Collect(100ms);
    plain->Collect(0ms);
    EXPECT_EQ(ruled->text(), "yY");
    EXPECT_EQ(plain->text(), "xX");
    EXPECT_TRUE(NeverSaw(*ruled, kA));
    EXPECT_TRUE(NeverSaw(*plain, kA));
}

// A dead key pressed in one application does not reach into the next.
TEST_F(X11AppRules, APendingDeadKeyIsDroppedWhenTheApplicationChanges) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    auto ruled = MakeWindow("ruled", "Ruled");
    auto plain = MakeWindow("plain", "Plain");
    ASSERT_TRUE(plain->Activate());
    ASSERT_NO_FATAL_FAILURE(StartMirla(*plain));
    keyboard_->Tap(kBracket);
    ASSERT_TRUE(ruled->Activate());
    // Greek lacks E: it passes, as it would with no dead key before it.
    ASSERT_TRUE(TapInto(*keyboard_, kE, *ruled, 1));
    ruled->Collect(100ms);
    plain->Collect(0ms);
    EXPECT_EQ(ruled->text(), "e");
    EXPECT_EQ(plain->text(), "");
}

// A window of Mirla's own process (the editor's) matches no rule, though
// its class would; a window that comes after the start is followed too.
TEST_F(X11AppRules, OwnWindowsMatchNoRule) {
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    auto plain = MakeWindow("plain", "Plain");
    ASSERT_TRUE(plain->Activate());
    ASSERT_NO_FATAL_FAILURE(StartMirla(*plain));
    auto own = MakeWindow("ruled", "Ruled", mirla_->pid());
    auto ruled = MakeWindow("ruled", "Ruled");
    ASSERT_TRUE(own->Activate());
    ASSERT_TRUE(TapInto(*keyboard_, kA, *own, 1));
    ASSERT_TRUE(ruled->Activate());
    ASSERT_TRUE(TapInto(*keyboard_, kA, *ruled, 1));
    EXPECT_EQ(own->text(), "x");
    EXPECT_EQ(ruled->text(), "y");
}

// No window manager: the top-level window that holds the input focus
// decides, also one made after Mirla started.
TEST_F(X11AppRules, WithoutAWindowManagerTheInputFocusDecides) {
    auto ruled = MakeWindow("ruled", "Ruled");
    ASSERT_TRUE(ruled->Focus());
    ASSERT_NO_FATAL_FAILURE(StartMirla(*ruled));
    auto plain = MakeWindow("plain", "Plain");
    for (std::size_t round = 1; round <= 50; ++round) {
        ASSERT_TRUE(plain->Focus()) << round;
        ASSERT_TRUE(TapInto(*keyboard_, kA, *plain, round)) << round << ": " << plain->text();
        ASSERT_TRUE(ruled->Focus()) << round;
        ASSERT_TRUE(TapInto(*keyboard_, kA, *ruled, round)) << round << ": " << ruled->text();
    }
    ruled->Collect(100ms);
    plain->Collect(0ms);
    EXPECT_EQ(ruled->text(), std::string(50, 'y'));
    EXPECT_EQ(plain->text(), std::string(50, 'x'));
}

// Sets the root's _NET_ACTIVE_WINDOW, as a window manager would.
void SetActiveWindow(Display* display, Window window) {
    unsigned long value = window;
    XChangeProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
    XSync(display, False);
}

// An active window that is gone before Mirla reads it, and windows that
// take the focus and go at once, cost neither the connection nor the
// thread; the rules still work afterwards.
TEST_F(X11AppRules, WindowsThatVanishWhileTheyAreReadHarmNothing) {
    auto plain = MakeWindow("plain", "Plain");
    auto ruled = MakeWindow("ruled", "Ruled");
    ASSERT_TRUE(plain->Focus());
    ASSERT_NO_FATAL_FAILURE(StartMirla(*plain));
    Display* display = XOpenDisplay(server_.display().c_str());
    ASSERT_NE(display, nullptr);
    Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(display, gone);
    SetActiveWindow(display, gone);
    // Mirla reads the change before the key: the key comes once it has.
    ASSERT_TRUE(TapInto(*keyboard_, kA, *plain, 1)) << mirla_->stderr_text();
    XDeleteProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "_NET_ACTIVE_WINDOW", False));
    for (int i = 0; i < 200; ++i) {
        Window brief =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(display, brief);
        XSetInputFocus(display, brief, RevertToParent, CurrentTime);
        XDestroyWindow(display, brief);
        if (i % 20 == 0) XSync(display, False);
    }
    XSync(display, False);

    ASSERT_TRUE(ruled->Focus());
    SetActiveWindow(display, ruled->window());
    ASSERT_TRUE(TapInto(*keyboard_, kA, *ruled, 1)) << mirla_->stderr_text();
    ASSERT_TRUE(plain->Focus());
    SetActiveWindow(display, plain->window());
    ASSERT_TRUE(TapInto(*keyboard_, kA, *plain, 2)) << mirla_->stderr_text();
    XCloseDisplay(display);
    EXPECT_EQ(ruled->text(), "y");
    EXPECT_EQ(plain->text(), "xx");
}

}  // namespace
}  // namespace zelta::e2e
