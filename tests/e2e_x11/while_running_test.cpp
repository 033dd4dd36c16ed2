// What `zelta-cli run --keyboard x11` follows while it runs, on a private
// Xvfb with keys pressed on the server's keyboard device: a modifier the user
// holds across several texts, and a keyboard that joins the server.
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
constexpr unsigned kQ = 16, kW = 17, kT = 20, kLeftShift = 42, kF12 = 88;

constexpr char kIni[] =
    "[MAPS]\n"
    "Main=\n"
    "[Main]\n"
    "88_N=!\n"
    "16_N=qn\n"
    "16_S=QS\n"
    "17_S=WS\n"
    "18_N=\\233\n"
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

}  // namespace
}  // namespace zelta::e2e
