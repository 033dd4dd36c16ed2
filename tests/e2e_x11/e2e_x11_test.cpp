// gtest before the X headers, whose None macro clashes with it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/XKBlib.h>
#include <X11/keysym.h>
// clang-format on
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

// evdev codes of the keys the tests press.
constexpr unsigned kEsc = 1, kQ = 16, kW = 17, kE = 18, kT = 20, kLeftBrace = 26, kEnter = 28,
                   kLeftCtrl = 29, kA = 30, kS = 31, kD = 32, kH = 35, kLeftShift = 42, kX = 45,
                   kLeftAlt = 56, kCapsLock = 58, kF1 = 59, kF2 = 60, kF12 = 88, kRightAlt = 100;

// A 79-character text of letters, digits, punctuation and spaces.
const std::string kLongText =
    "The quick brown fox jumps over the lazy dog; THE QUICK BROWN FOX 0123456789 !?.";

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ') {
            out += "\\s";
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string TestIni() {
    return "[MAPS]\n"
           "Main=\n"
           "Second=\n"
           "+acute=\n"
           "[Selectors]\n"
           "59_N=Second\n"
           "60_N=Main\n"
           "[Main]\n"
           "88_N=!\n"
           "16_N=qn\n"
           "16_S=QS\n"
           "16_C=qc\n"
           "16_CS=qcs\n"
           "16_A=qa\n"
           "16_AS=qas\n"
           "16_CA=qca\n"
           "16_CAS=qcas\n"
           "30_N=x\n"
           "32_S=lower\n"
           "45_N=y\n"
           "17_N=\\233\\128\\223\\191\n"
           "26_N=+acute,^\n"
           "28_N=never\n"
           "35_N=a\\008b\\009c\\013d\\027e\\002f\\129g\\010h\n"
           "31_N=" +
           Escaped(kLongText) +
           "\n"
           "[Second]\n"
           "88_N=!\n"
           "16_N=second\n"
           "20_N=ts\n"
           "[+acute]\n"
           "18_N=\\233\n"
           "[ZELTA]\n"
           "Selected= 1\n";
}

class X11EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << server_.error();
        char dir_template[] = "/tmp/mirla-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        ini_ = dir_ + "/zelta.ini";
        std::ofstream(ini_, std::ios::binary) << TestIni();
        keyboard_ = std::make_unique<PhysicalKeyboard>(server_.display());
        ASSERT_TRUE(keyboard_->ready()) << "no keyboard device on " << server_.display();
        recorder_ = std::make_unique<Recorder>(server_.display());
        ASSERT_TRUE(recorder_->focused());
    }

    void TearDown() override {
        if (keyboard_ != nullptr) keyboard_->ReleaseAll();
        if (mirla_ != nullptr) {
            EXPECT_EQ(mirla_->Stop(), 0) << mirla_->stderr_text();
            // Nothing stays pressed or grabbed once Mirla has gone.
            EXPECT_TRUE(keyboard_->KeysDown().empty());
            EXPECT_EQ(keyboard_->Modifiers(), 0u);
            EXPECT_FALSE(keyboard_->IsGrabbed(kQ + 8, 0));
        }
        recorder_.reset();
        keyboard_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Starts Mirla and waits until it translates: F12 types "!" in both maps.
    void StartMirla() {
        mirla_ = std::make_unique<MirlaProcess>(
            std::vector<std::string>{"--ini", ini_, "--keyboard", "x11"},
            std::vector<std::string>{"DISPLAY=" + server_.display()});
        ASSERT_TRUE(mirla_->started());
        std::string err = mirla_->WaitForStderr("translating");
        ASSERT_NE(err.find("translating"), std::string::npos) << err;
        bool ready = false;
        for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
            keyboard_->Tap(kF12);
            ready = recorder_->WaitForCharacters(1, 100ms);
        }
        ASSERT_TRUE(ready) << "Mirla never translated F12\n" << mirla_->stderr_text();
        recorder_->Clear();
    }

    // Waits for text and, after a pause, checks that nothing more came.
    std::string Typed(std::size_t characters) {
        recorder_->WaitForCharacters(characters);
        recorder_->Collect(100ms);
        return recorder_->text();
    }

    // Whether a key press of this key code reached the recorder.
    bool Received(unsigned evdev, bool press) {
        for (const KeyRecord& record : recorder_->records()) {
            if (record.keycode == evdev + 8 && record.press == press) return true;
        }
        return false;
    }

    XServer server_;
    std::string dir_;
    std::string ini_;
    std::unique_ptr<PhysicalKeyboard> keyboard_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<MirlaProcess> mirla_;
};

TEST_F(X11EndToEnd, MappedKeyWithEachModifierSet) {
    StartMirla();
    struct Case {
        std::vector<unsigned> held;
        const char* text;
    };
    const Case cases[] = {
        {{}, "qn"},
        {{kLeftShift}, "QS"},
        {{kLeftCtrl}, "qc"},
        {{kLeftCtrl, kLeftShift}, "qcs"},
        {{kLeftAlt}, "qa"},
        {{kLeftAlt, kLeftShift}, "qas"},
        {{kLeftCtrl, kLeftAlt}, "qca"},
        {{kLeftCtrl, kLeftAlt, kLeftShift}, "qcas"},
        {{kRightAlt}, "qa"},  // the US layout's right Alt is Alt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        recorder_->Clear();
        for (unsigned key : c.held) keyboard_->Press(key);
        keyboard_->Tap(kQ);
        EXPECT_EQ(Typed(std::string(c.text).size()), c.text);
        for (const KeyRecord& record : recorder_->records()) {
            // The text arrives as plain characters, never as shortcuts.
            if (record.character != 0) {
                EXPECT_EQ(record.state & (ControlMask | Mod1Mask), 0u) << record.keysym;
            }
        }
        for (unsigned key : c.held) keyboard_->Release(key);
        EXPECT_EQ(keyboard_->Modifiers(), 0u) << "a modifier stayed down";
    }
}

TEST_F(X11EndToEnd, CapsLockCountsAsShift) {
    StartMirla();
    keyboard_->Tap(kCapsLock);
    ASSERT_NE(keyboard_->LockedModifiers() & LockMask, 0u);
    keyboard_->Tap(kQ);
    EXPECT_EQ(Typed(2), "QS");
    recorder_->Clear();
    keyboard_->Press(kLeftShift);
    keyboard_->Tap(kQ);
    keyboard_->Release(kLeftShift);
    EXPECT_EQ(Typed(2), "QS");
    recorder_->Clear();
    // Texts are typed as they are, not in capitals: Caps Lock is off while
    // Mirla types and on again after.
    keyboard_->Tap(kD);
    EXPECT_EQ(Typed(5), "lower");
    recorder_->Clear();
    // A key mapped without Shift only is not looked up with Caps Lock on.
    keyboard_->Tap(kA);
    EXPECT_EQ(Typed(1), "A");
    EXPECT_NE(keyboard_->LockedModifiers() & LockMask, 0u);
    keyboard_->Tap(kCapsLock);
    EXPECT_EQ(keyboard_->LockedModifiers() & LockMask, 0u);
}

}  // namespace
}  // namespace zelta::e2e
