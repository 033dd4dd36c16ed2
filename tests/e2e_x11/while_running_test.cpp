// What `zelta-cli run --keyboard x11` follows while it runs, on a private
// Xvfb with keys pressed on the server's keyboard device: a modifier the user
// holds across several texts, a keyboard that joins the server, and a
// modifier map that puts Alt on another modifier bit.
// gtest before the X headers, whose None macro clashes with it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
// clang-format on

#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

// evdev codes.
constexpr unsigned kQ = 16, kW = 17, kE = 18, kT = 20, kLeftShift = 42, kLeftAlt = 56, kF12 = 88;

constexpr char kIni[] =
    "[MAPS]\n"
    "Main=\n"
    "[Main]\n"
    "88_N=!\n"
    "16_N=qn\n"
    "16_S=QS\n"
    "17_S=WS\n"
    "18_N=\\233\n"
    "18_A=alt\n"
    "[ZELTA]\n"
    "Selected= 1\n";

class X11WhileRunning : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << server_.error();
        ini_ = scratch_.path().string() + "/zelta.ini";
        std::ofstream(ini_, std::ios::binary) << kIni;
        keyboard_ = std::make_unique<PhysicalKeyboard>(server_.display());
        ASSERT_TRUE(keyboard_->ready());
        recorder_ = std::make_unique<Recorder>(server_.display());
        ASSERT_TRUE(recorder_->focused());
    }

    void TearDown() override {
        if (keyboard_ != nullptr) keyboard_->ReleaseAll();
        if (mirla_ != nullptr) {
            EXPECT_EQ(mirla_->Stop(), 0) << mirla_->stderr_text();
        }
    }

    void StartMirla() {
        mirla_ = std::make_unique<MirlaProcess>(
            std::vector<std::string>{"--ini", ini_, "--keyboard", "x11"},
            std::vector<std::string>{"DISPLAY=" + server_.display()});
        ASSERT_TRUE(mirla_->started());
        std::string err = mirla_->WaitForStderr("translating");
        ASSERT_NE(err.find("translating"), std::string::npos) << err;
    }

    // Taps F12 until Mirla types its "!": the grabs are in place.
    bool Translates() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            recorder_->Clear();
            keyboard_->Tap(kF12);
            if (recorder_->WaitForCharacters(1, 100ms)) {
                recorder_->Clear();
                return true;
            }
        }
        return false;
    }

    // Waits for text and, after a pause, checks that nothing more came.
    std::string Typed(std::size_t characters) {
        recorder_->WaitForCharacters(characters);
        recorder_->Collect(100ms);
        return recorder_->text();
    }

    XServer server_;
    zelta::testing::ScratchFolder scratch_;
    std::string ini_;
    std::unique_ptr<PhysicalKeyboard> keyboard_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<MirlaProcess> mirla_;
};

// Shift lets go for each text and goes down again after it: the second key
// is looked up with Shift, and a key that passes still has it.
TEST_F(X11WhileRunning, ShiftHeldAcrossTwoTextsStaysDown) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    ASSERT_TRUE(Translates()) << mirla_->stderr_text();
    keyboard_->Press(kLeftShift);
    keyboard_->Tap(kQ);
    EXPECT_EQ(Typed(2), "QS");
    keyboard_->Tap(kW);
    EXPECT_EQ(Typed(4), "QSWS");
    keyboard_->Tap(kT);
    EXPECT_EQ(Typed(5), "QSWST");
    EXPECT_NE(keyboard_->Modifiers() & ShiftMask, 0u);
    keyboard_->Release(kLeftShift);
    // Mirla lets go of the Shift it pressed again once it hears the release.
    recorder_->Collect(100ms);
    EXPECT_EQ(keyboard_->Modifiers(), 0u) << "Shift stayed down";
    recorder_->Clear();
    keyboard_->Tap(kT);
    EXPECT_EQ(Typed(1), "t");
}

// Moves a slave device between floating and attached to the core keyboard.
bool Attach(Display* display, int device, bool attach) {
    XIAnyHierarchyChangeInfo change{};
    if (attach) {
        change.attach = {XIAttachSlave, device, 3};  // the Virtual core keyboard
    } else {
        change.detach = {XIDetachSlave, device};
    }
    bool done = XIChangeHierarchy(display, &change, 1) == Success;
    XSync(display, False);
    return done;
}

// Whether some key code of the server's keyboard mapping holds keysym.
bool MappingHas(Display* display, KeySym keysym) {
    int min = 0;
    int max = 0;
    XDisplayKeycodes(display, &min, &max);
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(min), max - min + 1, &per);
    bool found = false;
    for (int i = 0; syms != nullptr && i < (max - min + 1) * per && !found; ++i) {
        found = syms[i] == keysym;
    }
    if (syms != nullptr) XFree(syms);
    return found;
}

// A keyboard that joins while Mirla runs is grabbed too: the server's
// keyboard floats (no keyboard to grab) when Mirla starts, and is attached
// once Mirla has made its first grabs.
TEST_F(X11WhileRunning, AKeyboardThatComesIsGrabbed) {
    Display* display = keyboard_->display();
    ASSERT_TRUE(Attach(display, keyboard_->device_id(), false));
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    // Right after its first grabs Mirla binds the é of E, which the US layout
    // lacks, to a spare key code.
    bool bound = false;
    for (int attempt = 0; attempt < 1000 && !bound; ++attempt) {
        bound = MappingHas(display, XK_eacute);
        if (!bound) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(bound) << mirla_->stderr_text();
    ASSERT_TRUE(Attach(display, keyboard_->device_id(), true));
    EXPECT_TRUE(Translates()) << mirla_->stderr_text();
    keyboard_->Tap(kQ);
    EXPECT_EQ(Typed(2), "qn");
}

// Moves every key of Alt and Meta from Mod1 to Mod3, as a layout change can.
bool MoveAltToMod3(Display* display) {
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return false;
    const int per = map->max_keypermod;
    std::vector<KeyCode> alt(map->modifiermap + Mod1MapIndex * per,
                             map->modifiermap + (Mod1MapIndex + 1) * per);
    for (int i = 0; i < per; ++i) map->modifiermap[Mod1MapIndex * per + i] = 0;
    for (KeyCode code : alt) {
        if (code != 0) map = XInsertModifiermapEntry(map, code, Mod3MapIndex);
    }
    bool done = XSetModifierMapping(display, map) == MappingSuccess;
    XFreeModifiermap(map);
    XSync(display, False);
    return done;
}

// Alt+E is grabbed with the bit Alt has after the change: the grabs follow
// the modifier map, and the Alt the server reports is read as Alt.
TEST_F(X11WhileRunning, AltMovedToAnotherModifierBitStillTranslates) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    ASSERT_TRUE(Translates()) << mirla_->stderr_text();
    keyboard_->Press(kLeftAlt);
    keyboard_->Tap(kE);
    keyboard_->Release(kLeftAlt);
    EXPECT_EQ(Typed(3), "alt");

    ASSERT_TRUE(MoveAltToMod3(keyboard_->display()));
    bool moved = false;
    for (int attempt = 0; attempt < 100 && !moved; ++attempt) {
        recorder_->Clear();
        keyboard_->Press(kLeftAlt);
        moved = (keyboard_->Modifiers() & Mod3Mask) != 0;
        keyboard_->Tap(kE);
        keyboard_->Release(kLeftAlt);
        moved = moved && recorder_->WaitForCharacters(3, 100ms) && recorder_->text() == "alt";
    }
    EXPECT_TRUE(moved) << "Alt+E after the change typed \"" << recorder_->text() << "\"";
    recorder_->Clear();
    keyboard_->Tap(kE);
    EXPECT_EQ(Typed(1), "\u00e9");
}

}  // namespace
}  // namespace zelta::e2e
