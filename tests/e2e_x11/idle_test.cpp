// `zelta-cli run --keyboard x11` while nothing happens: no thread of it
// wakes. Wake-ups are counted (the context switches of every thread), not
// timed.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/e2e_x11/app_window.h"
#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/window_manager.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/context_switches.h"
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

TEST(X11Idle, RunSleepsWhileNothingHappens) {
    if (zelta::testing::kRuntimeWakes)
        GTEST_SKIP() << "ThreadSanitizer's own thread wakes the process";
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    zelta::testing::ScratchFolder folder;
    std::string ini = folder.path().string() + "/zelta.ini";
    std::ofstream(ini, std::ios::binary)
        << "[MAPS]\nMain=\n+acute=\n[Main]\n88_N=!\n26_N=+acute,'\n[+acute]\n18_N=\\233\n"
           "[ZELTA]\nSelected= 1\n";
    PhysicalKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.ready());
    Recorder recorder(server.display());
    ASSERT_TRUE(recorder.focused());
    MirlaProcess mirla({"--ini", ini, "--keyboard", "x11"}, {"DISPLAY=" + server.display()});
    ASSERT_NE(mirla.WaitForStderr("translating").find("translating"), std::string::npos);
    bool ready = false;
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        keyboard.Tap(88);
        ready = recorder.WaitForCharacters(1, 100ms);
    }
    ASSERT_TRUE(ready) << mirla.stderr_text();
    // A text, and a dead key with its follow-up key: what they start (the
    // keyboard's hold, the grabs) must come to rest too.
    keyboard.Tap(26);
    keyboard.Tap(18);
    ASSERT_TRUE(recorder.WaitForCharacters(2, 2s));
    // And the start's own deferred work (the spare codes are bound 0.6 s
    // after it), which a quick first text may come before.
    std::this_thread::sleep_for(1s);

    long before = zelta::testing::ContextSwitches(mirla.pid());
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(2s);
    // Polling the focus or a timer would wake it several times a second.
    EXPECT_LE(zelta::testing::ContextSwitches(mirla.pid()) - before, 1);
    EXPECT_EQ(mirla.Stop(), 0) << mirla.stderr_text();
}

// Under a window manager, with an application rule for the focused window:
// following the focus costs nothing while the focus stays.
TEST(X11Idle, RunSleepsWhileTheFocusStays) {
    if (zelta::testing::kRuntimeWakes)
        GTEST_SKIP() << "ThreadSanitizer's own thread wakes the process";
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    zelta::testing::ScratchFolder folder;
    WindowManager window_manager(server.display(), folder.path().string() + "/openbox-ready");
    ASSERT_TRUE(window_manager.running()) << window_manager.error();
    std::string ini = folder.path().string() + "/zelta.ini";
    std::ofstream(ini, std::ios::binary)
        << "[MAPS]\nMain=\nOther=\n[Main]\n88_N=!\n[Other]\n88_N=?\n"
           "[Applications]\nruled=Other\n[ZELTA]\nSelected= 1\n";
    PhysicalKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.ready());
    AppWindow plain(server.display(), "plain", "Plain");
    AppWindow ruled(server.display(), "ruled", "Ruled");
    ASSERT_TRUE(plain.Activate());
    MirlaProcess mirla({"--ini", ini, "--keyboard", "x11"}, {"DISPLAY=" + server.display()});
    ASSERT_NE(mirla.WaitForStderr("translating").find("translating"), std::string::npos);
    bool ready = false;
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        keyboard.Tap(88);
        ready = plain.WaitForCharacters(1, 100ms);
    }
    ASSERT_TRUE(ready) << mirla.stderr_text();
    ASSERT_TRUE(ruled.Activate());
    keyboard.Tap(88);
    ASSERT_TRUE(ruled.WaitForCharacters(1, 2s));
    EXPECT_EQ(ruled.text(), "?");
    std::this_thread::sleep_for(300ms);

    long before = zelta::testing::ContextSwitches(mirla.pid());
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(2s);
    EXPECT_LE(zelta::testing::ContextSwitches(mirla.pid()) - before, 1);
    EXPECT_EQ(mirla.Stop(), 0) << mirla.stderr_text();
}

}  // namespace
}  // namespace zelta::e2e
