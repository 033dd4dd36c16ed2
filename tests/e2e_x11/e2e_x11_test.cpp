// gtest before the X headers, whose None macro clashes with it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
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
#include "tests/support/scratch_folder.h"

namespace zelta::e2e {
namespace {

using namespace std::chrono_literals;

// evdev codes of the keys the tests press.
constexpr unsigned kEsc = 1, kQ = 16, kW = 17, kE = 18, kT = 20, kLeftBrace = 26, kEnter = 28,
                   kLeftCtrl = 29, kA = 30, kS = 31, kD = 32, kH = 35, kLeftShift = 42, kX = 45,
                   kLeftAlt = 56, kCapsLock = 58, kF1 = 59, kF2 = 60, kF12 = 88, kRightAlt = 100;

// A 79-character text of letters, digits and punctuation: the longest a map
// can hold (spaces would count twice in the file, as "\\s").
const std::string kLongText =
    "The-quick-brown-fox-jumps-over-the-lazy-dog;THE_QUICK_BROWN_FOX:0123456789!?.,/";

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

// Windows-1252 bytes from..to without skip, as raw bytes and as UTF-8.
std::string Bytes(unsigned from, unsigned to, unsigned skip) {
    std::string out;
    for (unsigned b = from; b <= to; ++b) {
        if (b != skip) out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string Utf8OfLatin1(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

// More characters the US layout lacks than its spare key codes can hold.
const std::string kSmallLetters = Bytes(0xE0, 0xFF, 0xF7);  // à to ÿ without ÷
const std::string kCapitals = Bytes(0xC0, 0xDE, 0xD7);      // À to Þ without ×

std::string TestIni() {
    std::string ini =
        "[MAPS]\n"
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
        "35_N=a\\008b\\009c\\013d\\027e\\002f\\129g\\010h\n";
    ini += "31_N=" + Escaped(kLongText) + "\n";
    ini += "31_S=" + Escaped(kLongText) + "\n";
    // Bytes above 127 stand in the file as they are.
    ini += "61_N=" + kSmallLetters + "\n";
    ini += "62_N=" + kCapitals + "\n";
    ini +=
        "[Second]\n"
        "88_N=!\n"
        "16_N=second\n"
        "20_N=ts\n"
        "[+acute]\n"
        "18_N=\\233\n"
        "[ZELTA]\n"
        "Selected= 1\n";
    return ini;
}

class X11EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server_.display().empty()) << server_.error();
        dir_ = scratch_.path().string();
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
    }

    // Starts Mirla and waits until it translates: F12 types "!" in both maps.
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
        // Keys pressed just after a text still go through Mirla for a moment
        // (KeyboardHolds::kLinger): the tests start once they no longer do.
        recorder_->Collect(100ms);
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
    zelta::testing::ScratchFolder scratch_;
    std::string dir_;
    std::string ini_;
    std::unique_ptr<PhysicalKeyboard> keyboard_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<MirlaProcess> mirla_;
};

TEST_F(X11EndToEnd, MappedKeyWithEachModifierSet) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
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
    ASSERT_NO_FATAL_FAILURE(StartMirla());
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

namespace zelta::e2e {
namespace {

std::vector<unsigned long> PressedKeysyms(const Recorder& recorder) {
    std::vector<unsigned long> keysyms;
    for (const KeyRecord& record : recorder.records()) {
        if (record.press) keysyms.push_back(record.keysym);
    }
    return keysyms;
}

TEST_F(X11EndToEnd, CharactersTheLayoutLacks) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Tap(kW);
    EXPECT_EQ(Typed(4), "\u00e9\u20ac\u00df\u00bf");  // é € ß ¿
    recorder_->Clear();
    // Once bound, they type again without a new change of the mapping.
    keyboard_->Tap(kW);
    EXPECT_EQ(Typed(4), "\u00e9\u20ac\u00df\u00bf");
}

TEST_F(X11EndToEnd, MoreMissingCharactersThanSpareKeyCodes) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    const unsigned kF3 = 61, kF4 = 62;
    const std::string kW_text = "\u00e9\u20ac\u00df\u00bf";
    struct Case {
        unsigned key;
        std::string text;
    };
    const Case cases[] = {{kF3, Utf8OfLatin1(kSmallLetters)},
                          {kF4, Utf8OfLatin1(kCapitals)},
                          {kW, kW_text},
                          {kF3, Utf8OfLatin1(kSmallLetters)},
                          {kF4, Utf8OfLatin1(kCapitals)}};
    for (const Case& c : cases) {
        recorder_->Clear();
        keyboard_->Tap(c.key);
        std::size_t characters = 0;
        for (char byte : c.text) characters += (byte & 0xC0) != 0x80 ? 1 : 0;
        EXPECT_EQ(Typed(characters), c.text);
    }
}

TEST_F(X11EndToEnd, ControlBytesTypeTheirKeysAndOthersAreSkipped) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Tap(kH);
    EXPECT_EQ(Typed(8), "abcdefgh");
    const std::vector<unsigned long> expected = {'a',       XK_BackSpace, 'b',       XK_Tab, 'c',
                                                 XK_Return, 'd',          XK_Escape, 'e',    'f',
                                                 'g',       XK_Return,    'h'};
    EXPECT_EQ(PressedKeysyms(*recorder_), expected);
}

TEST_F(X11EndToEnd, TextOf79Characters) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    ASSERT_EQ(kLongText.size(), 79u);
    keyboard_->Tap(kS);
    EXPECT_EQ(Typed(79), kLongText);
}

TEST_F(X11EndToEnd, ModifierLetGoOfWhileTypingStaysUp) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    for (int round = 0; round < 5; ++round) {
        recorder_->Clear();
        // Shift goes up while the text is still being typed.
        keyboard_->Press(kLeftShift);
        keyboard_->Tap(kS);
        keyboard_->Release(kLeftShift);
        EXPECT_EQ(Typed(79), kLongText);
        EXPECT_EQ(keyboard_->Modifiers(), 0u) << "Shift stayed down";
        recorder_->Clear();
        keyboard_->Tap(kT);
        EXPECT_EQ(Typed(1), "t");
    }
}

TEST_F(X11EndToEnd, WhatMirlaTypesIsNotTranslatedAgain) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Tap(kA);  // A types "x"; X alone would type "y"
    EXPECT_EQ(Typed(1), "x");
    recorder_->Clear();
    keyboard_->Tap(kX);
    EXPECT_EQ(Typed(1), "y");
}

TEST_F(X11EndToEnd, UnmappedKeysPassUnchanged) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Tap(kT);
    keyboard_->Press(kLeftShift);
    keyboard_->Tap(kT);
    keyboard_->Release(kLeftShift);
    EXPECT_EQ(Typed(2), "tT");
    EXPECT_TRUE(Received(kT, true));
    EXPECT_TRUE(Received(kT, false));
    for (const KeyRecord& record : recorder_->records()) EXPECT_FALSE(record.synthetic);
}

TEST_F(X11EndToEnd, KeysTheHookAlwaysPassesAreNotTranslated) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Tap(kEnter);  // mapped to "never", but Return always passes
    recorder_->Collect(200ms);
    EXPECT_EQ(recorder_->text(), "");
    EXPECT_TRUE(Received(kEnter, true));
    EXPECT_TRUE(Received(kEnter, false));
}

TEST_F(X11EndToEnd, SelectorSwitchesMapsAndPrintsTheName) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Tap(kF1);
    std::string line;
    ASSERT_TRUE(mirla_->ReadLine(line));
    EXPECT_EQ(line, "Second");
    keyboard_->Tap(kQ);
    EXPECT_EQ(Typed(6), "second");
    recorder_->Clear();
    keyboard_->Tap(kF2);
    ASSERT_TRUE(mirla_->ReadLine(line));
    EXPECT_EQ(line, "Main");
    keyboard_->Tap(kQ);
    EXPECT_EQ(Typed(2), "qn");
    // The selector keys themselves never reach the window.
    EXPECT_FALSE(Received(kF1, true));
    EXPECT_FALSE(Received(kF1, false));
    EXPECT_FALSE(Received(kF2, true));
}

TEST_F(X11EndToEnd, DeadKeyAcute) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    struct Case {
        unsigned follow_up;
        const char* text;
        std::size_t characters;
    };
    const Case cases[] = {
        {kE, "\u00e9", 1},  // found in the dead key's map
        {kT, "^t", 2},      // not there, not in the current map: default text, then T passes
        {kA, "^x", 2},      // not there, in the current map: default text, then its text
    };
    for (bool rollover : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (rollover ? " (rollover)" : ""));
            recorder_->Clear();
            if (rollover) {
                // The follow-up key goes down before the dead key is up.
                keyboard_->Press(kLeftBrace);
                keyboard_->Tap(c.follow_up);
                keyboard_->Release(kLeftBrace);
            } else {
                keyboard_->Tap(kLeftBrace);
                // A person's pause: Mirla grabs every key for the follow-up
                // key within a few milliseconds of the dead key.
                recorder_->Collect(200ms);
                EXPECT_EQ(recorder_->text(), "");
                keyboard_->Tap(c.follow_up);
            }
            EXPECT_EQ(Typed(c.characters), c.text);
            EXPECT_FALSE(Received(kLeftBrace, true));
            EXPECT_FALSE(Received(kLeftBrace, false));
        }
    }
}

TEST_F(X11EndToEnd, AutoRepeatTypesTheTextAgain) {
    XkbSetAutoRepeatRate(keyboard_->display(), XkbUseCoreKbd, 150, 40);
    XSync(keyboard_->display(), False);
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Press(kA);
    recorder_->Collect(600ms);
    keyboard_->Release(kA);
    std::string typed = Typed(3);
    EXPECT_GE(typed.size(), 3u);
    EXPECT_EQ(typed.find_first_not_of('x'), std::string::npos) << typed;
    EXPECT_FALSE(Received(kA, true));

    // A key that passes repeats as it always does.
    recorder_->Clear();
    keyboard_->Press(kT);
    recorder_->Collect(600ms);
    keyboard_->Release(kT);
    typed = Typed(3);
    EXPECT_GE(typed.size(), 3u);
    EXPECT_EQ(typed.find_first_not_of('t'), std::string::npos) << typed;
}

TEST_F(X11EndToEnd, KeysHeldAcrossASwitch) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    std::string line;
    // A is swallowed in Main and has no entry in Second: its release, after
    // the switch, is still swallowed.
    keyboard_->Press(kA);
    keyboard_->Press(kF1);
    keyboard_->Release(kA);
    keyboard_->Release(kF1);
    ASSERT_TRUE(mirla_->ReadLine(line));
    EXPECT_EQ(line, "Second");
    EXPECT_EQ(Typed(1), "x");
    EXPECT_FALSE(Received(kA, true));
    EXPECT_FALSE(Received(kA, false));

    // T passes in Main and is mapped in Second: its release, after the
    // switch, still reaches the window, so nothing stays pressed.
    recorder_->Clear();
    keyboard_->Tap(kF2);
    ASSERT_TRUE(mirla_->ReadLine(line));
    keyboard_->Press(kT);
    keyboard_->Press(kF1);
    keyboard_->Release(kT);
    keyboard_->Release(kF1);
    ASSERT_TRUE(mirla_->ReadLine(line));
    EXPECT_EQ(Typed(1), "t");
    EXPECT_TRUE(Received(kT, true));
    EXPECT_TRUE(Received(kT, false));
    EXPECT_EQ(keyboard_->KeysDown().count(kT + 8), 0u);
}

TEST_F(X11EndToEnd, KeySentOnDuringAGrabIsSentOnAgainLater) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    // T, pressed while A's grab is active, is sent on by Mirla; its release
    // comes after A's and goes straight to the window.
    keyboard_->Press(kA);
    keyboard_->Press(kT);
    keyboard_->Release(kA);
    keyboard_->Release(kT);
    EXPECT_EQ(Typed(2), "xt");
    // Later T reaches Mirla again (during the dead key's grab) and is passed
    // on again.
    recorder_->Clear();
    keyboard_->Press(kLeftBrace);
    keyboard_->Tap(kT);
    keyboard_->Release(kLeftBrace);
    EXPECT_EQ(Typed(2), "^t");
    EXPECT_TRUE(keyboard_->KeysDown().empty());
}

TEST_F(X11EndToEnd, CombinationHeldByAnotherProgramIsReportedOnce) {
    // Another client holds plain Q (with and without Num Lock) before Mirla starts.
    Display* other = XOpenDisplay(server_.display().c_str());
    ASSERT_NE(other, nullptr);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XIEventMask mask{keyboard_->device_id(), sizeof bits, bits};
    XIGrabModifiers mods[2] = {{0, 0}, {Mod2Mask, 0}};
    ASSERT_EQ(XIGrabKeycode(other, keyboard_->device_id(), kQ + 8, DefaultRootWindow(other),
                            XIGrabModeAsync, XIGrabModeAsync, False, &mask, 2, mods),
              0);
    XSync(other, False);
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Tap(kA);
    EXPECT_EQ(Typed(1), "x");
    keyboard_->Tap(kF1);  // new grabs: the failure is not reported again
    std::string line;
    ASSERT_TRUE(mirla_->ReadLine(line));
    keyboard_->Tap(kF2);
    ASSERT_TRUE(mirla_->ReadLine(line));
    std::string err = mirla_->stderr_text();
    std::size_t first = err.find("16_N");
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find("16_N", first + 1), std::string::npos) << err;
    EXPECT_EQ(err.find("16_S"), std::string::npos) << err;
    XCloseDisplay(other);
}

TEST_F(X11EndToEnd, AltGrCountsAsCtrlAndAlt) {
    // The German layout's right Alt is AltGr (ISO_Level3_Shift).
    std::string command = "setxkbmap -display " + server_.display() + " de";
    ASSERT_EQ(std::system(command.c_str()), 0);
    recorder_ = std::make_unique<Recorder>(server_.display());
    ASSERT_TRUE(recorder_->focused());
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Press(kRightAlt);
    keyboard_->Tap(kQ);
    keyboard_->Release(kRightAlt);
    EXPECT_EQ(Typed(3), "qca");
    for (const KeyRecord& record : recorder_->records()) {
        if (record.character != 0) {
            EXPECT_EQ(record.state & Mod5Mask, 0u);
        }
    }
}

TEST_F(X11EndToEnd, ANewLayoutWhileRunningIsFollowed) {
    ASSERT_NO_FATAL_FAILURE(StartMirla());
    keyboard_->Tap(kX);
    EXPECT_EQ(Typed(1), "y");
    // German: Y and Z change places, right Alt becomes AltGr.
    std::string command = "setxkbmap -display " + server_.display() + " de";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Until Mirla has read the new layout it types y where the US layout has
    // it, which now gives z.
    bool followed = false;
    for (int attempt = 0; attempt < 100 && !followed; ++attempt) {
        recorder_->Clear();
        keyboard_->Tap(kX);
        followed = Typed(1) == "y";
    }
    EXPECT_TRUE(followed);
    recorder_->Clear();
    keyboard_->Press(kRightAlt);
    keyboard_->Tap(kQ);
    keyboard_->Release(kRightAlt);
    EXPECT_EQ(Typed(3), "qca");
    // The new layout replaced the key codes bound for missing characters.
    recorder_->Clear();
    keyboard_->Tap(kW);
    EXPECT_EQ(Typed(4), "\u00e9\u20ac\u00df\u00bf");
}

TEST(X11Run, TheEndOfTheServerEndsTheRunWithAReason) {
    XServer server;
    ASSERT_FALSE(server.display().empty()) << server.error();
    MirlaProcess mirla({"--ini", "/nonexistent/zelta.ini", "--keyboard", "x11"},
                       {"DISPLAY=" + server.display()});
    ASSERT_NE(mirla.WaitForStderr("translating").find("translating"), std::string::npos);
    server.Stop();
    EXPECT_EQ(mirla.Wait(), 1);
    EXPECT_NE(mirla.stderr_text().find("lost"), std::string::npos) << mirla.stderr_text();
}

TEST(X11Run, WithoutADisplayItSaysWhyAndFails) {
    MirlaProcess mirla({"--ini", "/nonexistent/zelta.ini", "--keyboard", "x11"}, {"DISPLAY="});
    ASSERT_TRUE(mirla.started());
    EXPECT_EQ(mirla.Wait(), 1);
    EXPECT_NE(mirla.stderr_text().find("DISPLAY"), std::string::npos) << mirla.stderr_text();
}

TEST(X11Run, WithAnUnreachableDisplayItSaysWhyAndFails) {
    MirlaProcess mirla({"--ini", "/nonexistent/zelta.ini", "--keyboard", "x11"}, {"DISPLAY=:9999"});
    ASSERT_TRUE(mirla.started());
    EXPECT_EQ(mirla.Wait(), 1);
    EXPECT_NE(mirla.stderr_text().find(":9999"), std::string::npos) << mirla.stderr_text();
}

}  // namespace
}  // namespace zelta::e2e
