// The editor while nothing happens: its window up, the hook installed on the
// X11 backend, no key pressed. Wake-ups are counted (the context switches of
// every thread), not timed: the status listener wakes the editor when the
// library has news, and one backstop timer a second is all that runs.
// gtest before the X headers, whose None macro clashes with it.
#include <gtest/gtest.h>

#include "tests/e2e_x11/editor_window.h"

#include <chrono>
#include <string>
#include <thread>

#include "tests/e2e_x11/x_server.h"
#include "tests/support/context_switches.h"
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

TEST(EditorIdle, WakesAboutOnceASecondAtMost) {
    if (zelta::testing::kRuntimeWakes)
        GTEST_SKIP() << "ThreadSanitizer's own thread wakes the process";
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    zelta::testing::ScratchFolder folder;
    const std::string ini = folder / "zelta.ini";
    zelta::testing::WriteFile(
        ini, "[MAPS]\nWork=\n[Work]\n30_N=\\233\n[ZELTA]\nSelected=1\nShowWindow=1\n");
    EditorWindow editor(server.display(), ini, folder.path().string(), "Work");
    ASSERT_EQ(editor.error(), "");
    // What the start deferred (binding spare key codes, the first status
    // read) is done within the first second.
    std::this_thread::sleep_for(1500ms);

    long before = zelta::testing::ContextSwitches(editor.pid());
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(4s);
    long woke = zelta::testing::ContextSwitches(editor.pid()) - before;
    // The backstop's four, with room for Qt's own bookkeeping; a poll of the
    // status or the focus several times a second would be dozens.
    EXPECT_LE(woke, 12) << "woke " << woke << " times in 4 s";
    EXPECT_EQ(editor.Stop(), 0) << editor.Errors();
}

}  // namespace
}  // namespace zelta::e2e
