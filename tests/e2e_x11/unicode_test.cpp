// Texts in any script from a UTF-8 configuration file, typed by `zelta-cli
// run --keyboard x11` on a private Xvfb at key presses of the server's own
// keyboard: letters of other scripts, characters beyond the Basic
// Multilingual Plane, combining marks, and texts with more different
// characters the layout lacks than its spare key codes hold at once, each
// arriving whole and in order at a recorder window.
// gtest before the X headers, whose None macro clashes with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "tests/e2e_x11/mirla_process.h"
#include "tests/e2e_x11/physical_keyboard.h"
#include "tests/e2e_x11/recorder.h"
#include "tests/e2e_x11/x_server.h"
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

// evdev codes of the keys the tests press.
constexpr unsigned kQ = 16, kW = 17, kE = 18, kR = 19, kT = 20, kY = 21, kU = 22, kI = 23,
                   kF12 = 88;

const std::string kPolish = "zażółć gęślą jaźń";
const std::string kGreek = "Καλημέρα κόσμε";
const std::string kCyrillic = "Съешь же ещё этих мягких французских булок";
const std::string kCjk = "漢字かな交じり文、한국어";
const std::string kEmoji = "😀";
const std::string kCombining = "e\u0301";
// 79 different characters of many scripts, none on a US layout; ä, ö, ü and
// ß are on a German one.
const std::string kGreek24 = "αβγδεζηθικλμνξοπρστυφχψω";
const std::string kCyrillic21 = "бвгджзийлпфцчшщъыьэюя";
const std::string kLatin12 = "ąćęłńśźżäöüß";
const std::string kOthers22 =
    "漢字中文日本語😀😁😂🤣😃😄😅😆אבגד☃★♞";  // CJK, emoji, Hebrew
const std::string kMixed79 = kGreek24 + kCyrillic21 + kLatin12 + kOthers22;
// Most of it, with the layout's own characters between them: 66 characters
// the US layout lacks, and at the end a repeat of one from the first run.
const std::string kMixedWithAscii =
    "a" + kGreek24 + "1" + kCyrillic21 + "b-c" + kLatin12 + "Z" + kOthers22.substr(0, 29) + "α";

// The code points of a UTF-8 text.
std::u32string CodePoints(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) c = (c << 6) | (text[i + k] & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ') {
            out += "\\s";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string Ini() {
    return "[ZELTA]\n"
           "Encoding=UTF-8\n"
           "Selected= 1\n"
           "[MAPS]\n"
           "Main=\n"
           "[Main]\n"
           "88_N=!\n"
           "16_N=" +
           Escaped(kPolish) + "\n17_N=" + Escaped(kGreek) + "\n18_N=" + Escaped(kCyrillic) +
           "\n19_N=" + Escaped(kCjk) + "\n20_N=" + kEmoji + "\n21_N=" + kCombining +
           "\n22_N=" + kMixed79 + "\n23_N=" + kMixedWithAscii + "\n";
}

class X11Unicode : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << server_.error();
        ini_ = scratch_.path().string() + "/zelta.ini";
        std::ofstream(ini_, std::ios::binary) << Ini();
        keyboard_ = std::make_unique<PhysicalKeyboard>(server_.display());
        ASSERT_TRUE(keyboard_->ready()) << "no keyboard device on " << server_.display();
        recorder_ = std::make_unique<Recorder>(server_.display());
        ASSERT_TRUE(recorder_->focused());
    }

    void TearDown() override {
        if (keyboard_ != nullptr) keyboard_->ReleaseAll();
        if (mirla_ != nullptr) {
            EXPECT_EQ(mirla_->Stop(), 0) << mirla_->stderr_text();
        }
    }

    void SetLayout(const char* layout) {
        std::string command = "setxkbmap -display " + server_.display() + " " + layout;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Starts Mirla and waits until it translates: F12 types "!".
    void StartMirla() {
        mirla_ = std::make_unique<MirlaProcess>(
            std::vector<std::string>{"--ini", ini_, "--keyboard", "x11"},
            std::vector<std::string>{"DISPLAY=" + server_.display()});
        ASSERT_TRUE(mirla_->started());
        std::string err = mirla_->WaitForStderr("translating");
        ASSERT_NE(err.find("translating"), std::string::npos) << "stderr: " << err;
        bool ready = false;
        for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
            keyboard_->Tap(kF12);
            ready = recorder_->WaitForCharacters(1, 100ms);
        }
        ASSERT_TRUE(ready) << "Mirla never translated F12\n" << mirla_->stderr_text();
        recorder_->Collect(100ms);
        recorder_->Clear();
    }

    // Presses the key and returns what arrived, once the text is complete
    // and nothing more came for a moment.
    std::string TypedAt(unsigned key, const std::string& text) {
        recorder_->Clear();
        keyboard_->Tap(key);
        recorder_->WaitForCharacters(CodePoints(text).size());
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

TEST_F(X11Unicode, TheMixedTextHas79DifferentCharacters) {
    std::u32string mixed = CodePoints(kMixed79);
    EXPECT_EQ(mixed.size(), 79u);
    EXPECT_EQ(std::set<char32_t>(mixed.begin(), mixed.end()).size(), 79u);
}

TEST_F(X11Unicode, EveryScriptArrivesExactly) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    struct Case {
        unsigned key;
        const std::string& text;
    };
    const Case cases[] = {
        {kQ, kPolish}, {kW, kGreek}, {kE, kCyrillic}, {kR, kCjk}, {kT, kEmoji}, {kY, kCombining},
    };
    // Twice: the second round finds some characters bound, others taken back.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_EQ(TypedAt(c.key, c.text), c.text);
        }
    }
}

TEST_F(X11Unicode, ACombiningMarkArrivesAsItsOwnCodePointAfterItsLetter) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    EXPECT_EQ(CodePoints(TypedAt(kY, kCombining)), U"e\u0301");
}

// More different characters than the spare key codes hold at once: typed in
// runs, each bound once the keys of the run before were handled.
TEST_F(X11Unicode, MoreDifferentCharactersThanSpareCodesArriveWholeAndInOrder) {
    for (const char* layout : {"us", "de"}) {
        SCOPED_TRACE(layout);
        if (mirla_ != nullptr) {
            EXPECT_EQ(mirla_->Stop(), 0) << mirla_->stderr_text();
            mirla_.reset();
        }
        ASSERT_NO_FATAL_FAILURE(SetLayout(layout));
        ASSERT_NO_FATAL_FAILURE(StartMirla());
        const unsigned keys[] = {kU, kU, kI, kQ, kU, kW, kI};
        for (unsigned key : keys) {
            const std::string& text = key == kU   ? kMixed79
                                      : key == kI ? kMixedWithAscii
                                      : key == kQ ? kPolish
                                                  : kGreek;
            EXPECT_EQ(TypedAt(key, text), text);
        }
    }
}

}  // namespace
}  // namespace zelta::e2e
