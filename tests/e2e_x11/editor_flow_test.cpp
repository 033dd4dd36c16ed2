// The editor end to end on the X11 backend: a key pressed on the server's
// keyboard into the key field, a text typed into the replacement text, Add,
// and the key typed in another window gives the text.
// gtest before the X headers, whose None macro clashes with it.
#include <gtest/gtest.h>

#include "tests/e2e_x11/editor_window.h"
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "resources/ids/main_ids.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

namespace main_ids = resources::main_ids;
using namespace std::chrono_literals;

// evdev codes.
constexpr unsigned kQ = 16, kT = 20, kSpace = 57, kCapsLock = 58;

unsigned EvdevOf(char c) {
    static const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static const unsigned starts[] = {16, 30, 44};
    if (c == ' ') return kSpace;
    for (int row = 0; row < 3; ++row) {
        std::size_t at = rows[row].find(c);
        if (at != std::string::npos) return starts[row] + static_cast<unsigned>(at);
    }
    return 0;
}

// Waits until check() holds, up to ten seconds.
template <typename Check>
bool Eventually(Check check) {
    for (int i = 0; i < 500; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return check();
}

TEST(EditorX11, CaptureTypeAddAndTheKeyTypesTheTextElsewhere) {
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    zelta::testing::ScratchFolder folder;
    const std::string ini = folder / "zelta.ini";
    zelta::testing::WriteFile(ini,
                              "[MAPS]\nWork=\n[Work]\n88_N=!\n[ZELTA]\nSelected=1\nShowWindow=1\n");
    PhysicalKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.ready());
    Recorder recorder(server.display());
    ASSERT_TRUE(recorder.focused());
    EditorWindow editor(server.display(), ini, folder.path().string(), "Work");
    ASSERT_EQ(editor.error(), "");
    const unsigned t_code = kT + 8;

    // The key field: capture mode grabs every key, mapped or not.
    editor.Click(main_ids::kKeyField);
    ASSERT_TRUE(Eventually([&] { return keyboard.IsGrabbed(t_code, 0); }));
    EXPECT_TRUE(keyboard.IsGrabbed(kQ + 8, 0));
    keyboard.Tap(kT);

    // The replacement text: capture mode ends, the editor is silent.
    editor.Click(main_ids::kTextEdit);
    ASSERT_TRUE(Eventually([&] { return !keyboard.IsGrabbed(t_code, 0); }));
    for (char c : std::string("hi there")) keyboard.Tap(EvdevOf(c));
    editor.Click(main_ids::kAdd);
    ASSERT_TRUE(Eventually([&] {
        return zelta::testing::Value(ini, "Work", "20_N") == "hi\\sthere";
    })) << zelta::testing::ReadFile(ini);
    EXPECT_EQ(zelta::testing::Keys(ini, "Work"), (std::vector<std::string>{"88_N", "20_N"}))
        << "the captured key reached no program: nothing else was assigned";

    // Another window: the new key is grabbed and types the text.
    XSetInputFocus(keyboard.display(), recorder.window(), RevertToParent, CurrentTime);
    XSync(keyboard.display(), False);
    ASSERT_TRUE(Eventually([&] { return keyboard.IsGrabbed(t_code, 0); }));
    recorder.Clear();
    keyboard.Tap(kT);
    EXPECT_TRUE(recorder.WaitForCharacters(8));
    recorder.Collect(100ms);
    EXPECT_EQ(recorder.text(), "hi there");
    EXPECT_EQ(editor.Stop(), 0);
}

// Caps Lock on: the key is captured with Shift, and the text goes to the
// key with Shift.
TEST(EditorX11, CapsLockOnCapturesWithShift) {
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    zelta::testing::ScratchFolder folder;
    const std::string ini = folder / "zelta.ini";
    zelta::testing::WriteFile(ini, "[MAPS]\nWork=\n[ZELTA]\nSelected=1\nShowWindow=1\n");
    PhysicalKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.ready());
    EditorWindow editor(server.display(), ini, folder.path().string(), "Work");
    ASSERT_EQ(editor.error(), "");

    keyboard.Tap(kCapsLock);
    ASSERT_TRUE(Eventually([&] { return keyboard.LockedModifiers() != 0; }));
    editor.Click(main_ids::kKeyField);
    ASSERT_TRUE(Eventually([&] { return keyboard.IsGrabbed(kQ + 8, 0); }));
    keyboard.Tap(kQ);
    editor.Click(main_ids::kTextEdit);
    ASSERT_TRUE(Eventually([&] { return !keyboard.IsGrabbed(kQ + 8, 0); }));
    for (char c : std::string("caps")) keyboard.Tap(EvdevOf(c));
    editor.Click(main_ids::kAdd);
    ASSERT_TRUE(Eventually([&] { return !zelta::testing::Keys(ini, "Work").empty(); }));
    EXPECT_EQ(zelta::testing::Keys(ini, "Work"), (std::vector<std::string>{"16_S"}));
    EXPECT_EQ(zelta::testing::Value(ini, "Work", "16_S"), "CAPS");
    keyboard.Tap(kCapsLock);
}

}  // namespace
}  // namespace zelta::e2e
