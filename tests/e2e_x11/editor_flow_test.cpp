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

#include "resources/ids/main_window_ids.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

namespace main_ids = resources::main_ids;
using namespace std::chrono_literals;

// evdev codes.
constexpr unsigned kQ = 16, kT = 20, kLeftCtrl = 29, kA = 30, kSpace = 57, kCapsLock = 58,
                   kF11 = 87, kF12 = 88;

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

// Waits until check() holds, up to ten seconds (or limit).
template <typename Check>
bool Eventually(Check check, std::chrono::milliseconds limit = 10s) {
    for (int i = 0; i < limit / 20ms; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return check();
}

// Whether no key of text is grabbed: the backend lets go of its grabs one
// key after the other, and a key typed while still grabbed goes round
// through the backend and may arrive after the next one.
bool NoneGrabbed(PhysicalKeyboard& keyboard, const std::string& text) {
    for (char c : text) {
        if (keyboard.IsGrabbed(EvdevOf(c) + 8, 0)) return false;
    }
    return true;
}

// Whether capture mode holds every key. The probe is itself a grab, which
// would make the backend's own grab of that key fail if both came at once;
// it looks at two keys that the tests never press, and the keys grabbed in
// the order of their codes are all grabbed when the last is.
bool CapturingAllKeys(PhysicalKeyboard& keyboard) {
    return keyboard.IsGrabbed(kF11 + 8, 0) || keyboard.IsGrabbed(kF12 + 8, 0);
}

// Taps key until the recorder receives text; false when it never does.
bool TapUntilTyped(PhysicalKeyboard& keyboard, Recorder& recorder, unsigned key,
                   const std::string& text) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        recorder.Clear();
        keyboard.Tap(key);
        recorder.WaitForCharacters(text.size(), 50ms);
        recorder.Collect(10ms);
        if (recorder.text() == text) return true;
    }
    return false;
}

// Chooses key by pressing it in the key field, types text (small letters and
// spaces) into the replacement text and presses Add; true once the file holds
// stored under key_code. The backend judges a key when it reads it, so a key
// pressed just before the focus leaves the field could be read once capture
// mode is off: the editor is given a moment, and the round tried again when
// the file does not show the assignment.
bool AssignByPressing(EditorWindow& editor, PhysicalKeyboard& keyboard, unsigned key,
                      const std::string& text, const std::string& ini, const char* key_code,
                      const std::string& stored) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        editor.Click(main_ids::kKeyField);
        if (!Eventually([&] { return CapturingAllKeys(keyboard); })) continue;
        keyboard.Tap(key);
        std::this_thread::sleep_for(200ms);
        // The replacement text: capture mode ends, the editor is silent.
        editor.Click(main_ids::kTextEdit);
        if (!Eventually([&] { return NoneGrabbed(keyboard, text + "a"); })) continue;
        keyboard.Press(kLeftCtrl);
        keyboard.Tap(kA);  // select all, to type over it
        keyboard.Release(kLeftCtrl);
        for (char c : text) keyboard.Tap(EvdevOf(c));
        editor.Click(main_ids::kAdd);
        if (Eventually([&] { return zelta::testing::Value(ini, "Work", key_code) == stored; },
                       3s)) {
            return true;
        }
    }
    return false;
}

TEST(EditorX11, CaptureTypeAddAndTheKeyTypesTheTextElsewhere) {
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    zelta::testing::ScratchFolder folder;
    const std::string ini = folder / "zelta.ini";
    zelta::testing::WriteFile(ini,
                              "[MAPS]\nWork=\n[Work]\n30_N=!\n[ZELTA]\nSelected=1\nShowWindow=1\n");
    PhysicalKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.ready());
    Recorder recorder(server.display());
    ASSERT_TRUE(recorder.focused());
    EditorWindow editor(server.display(), ini, folder.path().string(), "Work");
    ASSERT_EQ(editor.error(), "");

    // Capture mode grabs every key, mapped or not; the key reaches no
    // program, so nothing else is assigned.
    ASSERT_TRUE(AssignByPressing(editor, keyboard, kT, "hi there", ini, "20_N", "hi\\sthere"))
        << zelta::testing::ReadFile(ini) << editor.Errors();
    EXPECT_EQ(zelta::testing::Keys(ini, "Work"), (std::vector<std::string>{"30_N", "20_N"}))
        << "the captured key reached no program: nothing else was assigned";

    // Another window: the new key is grabbed and types the text.
    XSetInputFocus(keyboard.display(), recorder.window(), RevertToParent, CurrentTime);
    XSync(keyboard.display(), False);
    EXPECT_TRUE(TapUntilTyped(keyboard, recorder, kT, "hi there")) << recorder.text();
    EXPECT_EQ(editor.Stop(), 0) << editor.Errors();
}

// A click into the key field of an editor that is not active activates it
// and starts capture there, as it does in the active editor.
TEST(EditorX11, ClickIntoTheInactiveEditorFocusesTheClickedField) {
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    zelta::testing::ScratchFolder folder;
    const std::string ini = folder / "zelta.ini";
    zelta::testing::WriteFile(ini,
                              "[MAPS]\nWork=\n[Work]\n16_N=x\n[ZELTA]\nSelected=1\nShowWindow=1\n");
    PhysicalKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.ready());
    Recorder recorder(server.display());
    EditorWindow editor(server.display(), ini, folder.path().string(), "Work");
    ASSERT_EQ(editor.error(), "");
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        XSetInputFocus(keyboard.display(), recorder.window(), RevertToParent, CurrentTime);
        XSync(keyboard.display(), False);
        // Once the editor has let go of the keyboard, the map translates
        // again; capture mode is off.
        ASSERT_TRUE(TapUntilTyped(keyboard, recorder, kQ, "x"));
        ASSERT_TRUE(Eventually([&] { return !CapturingAllKeys(keyboard); }));
        editor.Click(main_ids::kKeyField);
        EXPECT_TRUE(Eventually([&] { return CapturingAllKeys(keyboard); })) << editor.Errors();
    }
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
    ASSERT_TRUE(AssignByPressing(editor, keyboard, kQ, "caps", ini, "16_S", "CAPS"))
        << zelta::testing::ReadFile(ini) << editor.Errors();
    EXPECT_EQ(zelta::testing::Keys(ini, "Work"), (std::vector<std::string>{"16_S"}));
    keyboard.Tap(kCapsLock);
}

}  // namespace
}  // namespace zelta::e2e
