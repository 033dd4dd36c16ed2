// The user's own keys against a text at machine speed: `zelta-cli run
// --keyboard x11` on a private Xvfb, keys pressed on the server's keyboard
// device with no gap between them. Keys pressed while a text is typed, or
// while a dead key waits for its follow-up key, come after it in order and
// do not change it; a character whose key the user holds still arrives.
// Each case runs many times in a row: a race shows only now and then.
// gtest before the X headers, whose None macro clashes with it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/XKBlib.h>
// clang-format on

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

// ThreadSanitizer slows Mirla tenfold: fewer rounds there.
#if defined(__SANITIZE_THREAD__)
constexpr int kRounds = 50;
#else
constexpr int kRounds = 500;
#endif
constexpr int kGiveUp = 10;

// evdev codes.
constexpr unsigned kQ = 16, kE = 18, kLeftBrace = 26, kLeftCtrl = 29, kS = 31, kK = 37, kL = 38,
                   kLeftShift = 42, kX = 45, kF12 = 88;

// 79 small letters and punctuation, which Shift or Ctrl held by the server
// would change.
const std::string kLong =
    "the-quick-brown-fox-jumps-over-the-lazy-dog;the_quick_brown_fox:0123456789,./'";

std::string Ini() {
    return "[MAPS]\n"
           "Main=\n"
           "+acute=\n"
           "[Main]\n"
           "88_N=!\n"
           "16_N=pk\n"
           "31_N=" +
           kLong +
           "\n"
           "26_N=+acute,'\n"
           "[+acute]\n"
           "18_N=\\233\n"
           "[ZELTA]\n"
           "Selected= 1\n";
}

// Characters of a UTF-8 text.
std::size_t Characters(const std::string& text) {
    std::size_t count = 0;
    for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

class X11Ordering : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << server_.error();
        ini_ = scratch_.path().string() + "/zelta.ini";
        std::ofstream(ini_, std::ios::binary) << Ini();
        keyboard_ = std::make_unique<PhysicalKeyboard>(server_.display());
        ASSERT_TRUE(keyboard_->ready());
        // A held key must not repeat in the middle of a round.
        XAutoRepeatOff(keyboard_->display());
        XSync(keyboard_->display(), False);
        recorder_ = std::make_unique<Recorder>(server_.display());
        ASSERT_TRUE(recorder_->focused());
        mirla_ = std::make_unique<MirlaProcess>(
            std::vector<std::string>{"--ini", ini_, "--keyboard", "x11"},
            std::vector<std::string>{"DISPLAY=" + server_.display()});
        std::string err = mirla_->WaitForStderr("translating");
        ASSERT_NE(err.find("translating"), std::string::npos) << err;
        bool ready = false;
        for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
            keyboard_->Tap(kF12);
            ready = recorder_->WaitForCharacters(1, 100ms);
        }
        ASSERT_TRUE(ready) << mirla_->stderr_text();
        recorder_->Clear();
    }

    void TearDown() override {
        if (keyboard_ != nullptr) keyboard_->ReleaseAll();
        if (mirla_ != nullptr) {
            EXPECT_EQ(mirla_->Stop(), 0) << mirla_->stderr_text();
        }
    }

    // Runs press kRounds times; each round must type exactly expected, with
    // no Ctrl or Alt on a typed character. Returns the
    // rounds that failed, showing the first; stops after kGiveUp of them,
    // since each waits for characters that never come.
    int Rounds(const std::function<void()>& press, const std::function<void()>& after,
               const std::string& expected) {
        int failed = 0;
        for (int round = 0; round < kRounds && failed < kGiveUp; ++round) {
            recorder_->Clear();
            press();
            // Order is what is tested, not speed: a machine loaded by
            // parallel sanitizer runs may take its time.
            recorder_->WaitForCharacters(Characters(expected), 3s);
            after();
            std::string text = recorder_->text();
            bool clean = true;
            for (const KeyRecord& record : recorder_->records()) {
                bool typed = record.press && record.character != 0;
                // Shift the text may need itself; a wrong Shift shows in the
                // letters.
                if (typed && (record.state & (ControlMask | Mod1Mask)) != 0) clean = false;
            }
            if (text == expected && clean) continue;
            if (failed++ == 0) {
                ADD_FAILURE() << "round " << round << ": \"" << text << "\" instead of \""
                              << expected << "\"" << (clean ? "" : ", with modifiers");
            }
        }
        // Nothing more than the rounds typed.
        recorder_->Clear();
        recorder_->Collect(100ms);
        EXPECT_EQ(recorder_->text(), "");
        return failed;
    }

    XServer server_;
    zelta::testing::ScratchFolder scratch_;
    std::string ini_;
    std::unique_ptr<PhysicalKeyboard> keyboard_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<MirlaProcess> mirla_;
};

TEST_F(X11Ordering, ModifierPressedAtOnceDoesNotChangeTheText) {
    for (unsigned modifier : {kLeftShift, kLeftCtrl}) {
        SCOPED_TRACE(modifier);
        int failed = Rounds(
            [&] {
                keyboard_->Tap(kS);
                keyboard_->Press(modifier);
            },
            [&] { keyboard_->Release(modifier); }, kLong);
        EXPECT_EQ(failed, 0);
    }
}

TEST_F(X11Ordering, UnmappedKeyPressedAtOnceComesAfterTheText) {
    int failed = Rounds(
        [&] {
            keyboard_->Tap(kQ);
            keyboard_->Tap(kX);
        },
        [] {}, "pkx");
    EXPECT_EQ(failed, 0);
}

TEST_F(X11Ordering, CharacterOfAHeldKeyStillArrives) {
    int failed = Rounds(
        [&] {
            keyboard_->Press(kK);
            keyboard_->Tap(kQ);
        },
        [&] { keyboard_->Release(kK); }, "kpk");
    EXPECT_EQ(failed, 0);
}

TEST_F(X11Ordering, FollowUpKeyAtOnceAfterADeadKeyIsTranslated) {
    int failed = Rounds(
        [&] {
            keyboard_->Tap(kLeftBrace);
            keyboard_->Tap(kE);
        },
        [] {}, "\u00e9");
    EXPECT_EQ(failed, 0);
}

TEST_F(X11Ordering, KeyTheFollowUpMapLacksComesAfterTheDefaultText) {
    int failed = Rounds(
        [&] {
            keyboard_->Tap(kLeftBrace);
            keyboard_->Tap(kL);
        },
        [] {}, "'l");
    EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace zelta::e2e
