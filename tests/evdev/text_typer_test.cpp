/*
 * Checks that text typed as key events reaches an application exactly, and that a layout maps
 * characters to the right keys. Most typing tests press keys through a VirtualKeys onto a
 * recording keyboard, let a TextTyper write while those keys are held, and replay the record
 * through an XkbRecorder built from the same layout names, which gives back the text and a count
 * of shortcuts. Others compare the raw event list. The long-text tests swap in a keyboard with a
 * bounded queue that empties only when the typer pauses. The last group asks the layout and the
 * parser of keyboard defaults directly, without typing.
 */
#include "platform/hook/evdev/text_typer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/windows1252.h"
#include "tests/evdev/fake_devices.h"
#include "tests/evdev/xkb_recorder.h"

namespace zelta::hook::evdev {
namespace {

using testing::FakeVirtualKeyboard;
using testing::KeyOut;
using testing::XkbRecorder;

// The characters of Windows-1252 bytes, as the library hands them over (an
// undefined byte as the C1 control of its number).
template <typename Bytes>
std::u32string Chars(const Bytes& bytes) {
    std::u32string text;
    for (std::uint8_t b : bytes) {
        char32_t c = Windows1252ToUnicode(b);
        // Zero marks an undefined byte, which then keeps its own number: 0x80 becomes U+20AC,
        // while 0x81 becomes U+0081.
        text += c != 0 ? c : b;
    }
    return text;
}

// Returns null after recording a failure, because a fatal assertion cannot be used in a function
// that returns a value. Callers that go on to use the layout therefore assert on the pointer
// themselves.
std::unique_ptr<Layout> MakeLayout(const LayoutNames& names) {
    std::string error;
    auto layout = Layout::Create(names, &error);
    EXPECT_NE(layout, nullptr) << error;
    return layout;
}

// Every byte a text can type: 32 to 255 without DEL and the undefined ones.
std::vector<std::uint8_t> PrintableBytes() {
    std::vector<std::uint8_t> bytes;
    // The counter is an int because an 8-bit one would wrap before reaching 256. Of the 224 values
    // from 32 on, DEL and the five undefined bytes drop out, which leaves 218.
    for (int b = 32; b < 256; ++b) {
        if (b != 0x7F && Windows1252ToUnicode(static_cast<std::uint8_t>(b)) != 0)
            bytes.push_back(b);
    }
    return bytes;
}

struct HeldCase {
    const char* name;
    std::vector<std::uint16_t> held;
    // Kept apart from the held keys because Caps Lock is set by a tap: the lock stays on while its
    // key is up again.
    bool caps_lock;
};

// EveryScriptArrivesThroughEitherEntry picks entries 0 and 7 by index, so a case inserted before
// the last one changes what that test covers.
const HeldCase kHeldCases[] = {
    {"nothing", {}, false},
    {"shift", {KEY_LEFTSHIFT}, false},
    {"ctrl", {KEY_RIGHTCTRL}, false},
    {"ctrl-alt", {KEY_LEFTCTRL, KEY_LEFTALT}, false},
    {"altgr", {KEY_RIGHTALT}, false},
    {"super-shift", {KEY_LEFTMETA, KEY_RIGHTSHIFT}, false},
    {"caps-lock", {}, true},
    {"caps-lock-shift-ctrl-alt", {KEY_LEFTSHIFT, KEY_LEFTCTRL, KEY_LEFTALT}, true},
};

const char* kLayouts[] = {"us", "de", "fr", "gb"};

// Types every character of the code page with modifiers held and checks
// that the application gets exactly that text, no shortcut, Caps Lock as it
// was and the modifiers handed back for pressing again.
TEST(TextTyperTest, EveryCharacterArrivesWhateverIsHeld) {
    std::vector<std::uint8_t> bytes = PrintableBytes();
    std::u32string expected;
    for (std::uint8_t b : bytes) expected += Windows1252ToUnicode(b);
    for (const char* name : kLayouts) {
        // The cases of ReadsDebianKeyboardDefaults show the order of the names: model, layout,
        // variant and options take the second to fifth places.
        LayoutNames names{"", "", name, "", ""};
        auto layout = MakeLayout(names);
        ASSERT_NE(layout, nullptr);
        for (const HeldCase& held : kHeldCases) {
            SCOPED_TRACE(std::string(name) + " with " + held.name);
            FakeVirtualKeyboard keyboard;
            VirtualKeys keys(keyboard);
            XkbRecorder app(names);
            if (held.caps_lock) keys.Tap(KEY_CAPSLOCK);
            for (std::uint16_t code : held.held) keys.Press(code);
            // Marks where the setup ends. The recorder first gets the presses up to here, so that
            // it holds the same modifiers as the keyboard, and after typing only the events from
            // this index on; feeding those presses twice would distort its state.
            std::size_t before = keyboard.out.size();
            TextTyper typer(*layout, UnicodeInput::kCtrlShiftU, nullptr);
            app.FeedAll(keyboard.out);

            ReleasedModifiers released = typer.Type(Chars(bytes), keys);
            app.FeedAll(keyboard.out, before);

            EXPECT_TRUE(app.text == expected);
            // The entry presses Ctrl and Shift itself, yet must not count as a shortcut. A count
            // above zero can come from a held Ctrl, Alt or Super that was still down when a
            // character key was pressed.
            EXPECT_EQ(app.shortcuts, 0);
            EXPECT_EQ(app.Active(XKB_MOD_NAME_CAPS), held.caps_lock);
            EXPECT_EQ(keys.caps_lock_on(), held.caps_lock);
            // Only the first count codes are meaningful. Both lists are sorted before the
            // comparison because the order in which modifiers are handed back is not part of what
            // is checked.
            std::vector<std::uint16_t> given(released.codes.begin(),
                                             released.codes.begin() + released.count);
            std::vector<std::uint16_t> wanted = held.held;
            std::sort(given.begin(), given.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(given, wanted);
            // The typer releases held modifiers and leaves pressing them again to its caller, so
            // even the keys pressed in the setup must be up here.
            for (int code = 0; code < KEY_CNT; ++code) {
                EXPECT_FALSE(keys.IsDown(code)) << "key " << code << " left down";
            }
        }
    }
}

TEST(TextTyperTest, ControlBytesTypeTheirKeysAndOthersAreSkipped) {
    auto layout = MakeLayout({"", "", "us", "", ""});
    ASSERT_NE(layout, nullptr);
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    TextTyper typer(*layout, UnicodeInput::kCtrlShiftU, nullptr);
    std::vector<std::uint8_t> text;
    // Byte 0 is left out. The values ascend, which fixes the order of the expected keys below.
    for (int b = 1; b < 32; ++b) text.push_back(b);
    text.push_back(0x7F);
    typer.Type(Chars(text), keys);
    std::vector<KeyOut> wanted;
    // Backspace comes from 8, Tab from 9, Enter from both 10 and 13, and Escape from 27. The other
    // control values and 0x7F must add no event, since the whole list is compared.
    for (std::uint16_t code : {KEY_BACKSPACE, KEY_TAB, KEY_ENTER, KEY_ENTER, KEY_ESC}) {
        wanted.push_back({code, 1});
        wanted.push_back({code, 0});
    }
    EXPECT_EQ(keyboard.out, wanted);
}

TEST(TextTyperTest, ConsecutiveCapitalsShareOneShiftAndTabIsNeverShifted) {
    auto layout = MakeLayout({"", "", "us", "", ""});
    ASSERT_NE(layout, nullptr);
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    TextTyper typer(*layout, UnicodeInput::kCtrlShiftU, nullptr);
    const std::uint8_t text[] = {'A', 'B', '\t', 'C'};
    typer.Type(Chars(text), keys);
    // Shift goes down once for A and B, comes up before Tab, because Shift+Tab is a different
    // command in many programs, and goes down again for C. The closing release matters too:
    // nothing was held before, so nothing may stay down.
    const std::vector<KeyOut> wanted = {{KEY_LEFTSHIFT, 1}, {KEY_A, 1},   {KEY_A, 0},
                                        {KEY_B, 1},         {KEY_B, 0},   {KEY_LEFTSHIFT, 0},
                                        {KEY_TAB, 1},       {KEY_TAB, 0}, {KEY_LEFTSHIFT, 1},
                                        {KEY_C, 1},         {KEY_C, 0},   {KEY_LEFTSHIFT, 0}};
    EXPECT_EQ(keyboard.out, wanted);
}

TEST(TextTyperTest, UndefinedBytesTypeNothing) {
    auto layout = MakeLayout({"", "", "us", "", ""});
    ASSERT_NE(layout, nullptr);
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    int warnings = 0;
    TextTyper typer(*layout, UnicodeInput::kCtrlShiftU, [&](const std::string&) { ++warnings; });
    // Chars() turns these into U+0081, U+008D and so on. They must not be treated as characters
    // the layout lacks, which would send them through the Ctrl+Shift+U entry and raise a warning.
    const std::uint8_t undefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
    typer.Type(Chars(undefined), keys);
    EXPECT_TRUE(keyboard.out.empty());
    EXPECT_EQ(warnings, 0);
}

TEST(TextTyperTest, SkipLeavesOutMissingCharactersWithOneWarningEach) {
    LayoutNames names{"", "", "us", "", ""};
    auto layout = MakeLayout(names);
    ASSERT_NE(layout, nullptr);
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    std::vector<std::string> warnings;
    TextTyper typer(*layout, UnicodeInput::kSkip,
                    [&](const std::string& text) { warnings.push_back(text); });
    const std::uint8_t text[] = {'a', 0xE9, 'b', 0xE9, 0x80};  // a é b é €
    typer.Type(Chars(text), keys);
    XkbRecorder app(names);
    app.FeedAll(keyboard.out);
    EXPECT_TRUE(app.text == U"ab");
    // Fatal, because the next two checks index into the list.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("U+00E9"), std::string::npos);
    EXPECT_NE(warnings[1].find("U+20AC"), std::string::npos);
}

TEST(TextTyperTest, AltKeypadTypesMissingCharactersAsConsoleCodes) {
    LayoutNames names{"", "", "us", "", ""};
    auto layout = MakeLayout(names);
    ASSERT_NE(layout, nullptr);
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    // On the US layout this key is a plain Alt without a third level. It has to be up before the
    // typer starts its own Alt and keypad entries, or the digits would mix with a held Alt.
    keys.Press(KEY_RIGHTALT);
    std::size_t before = keyboard.out.size();
    TextTyper typer(*layout, UnicodeInput::kAltKeypad, nullptr);
    const std::uint8_t text[] = {'x', 0xE9, 0x80, 0xBF, 'y'};  // x é € ¿ y
    typer.Type(Chars(text), keys);
    XkbRecorder app(names);
    // Replays only what the typer sent, so this recorder starts with no modifier down.
    app.FeedAll(keyboard.out, before);
    EXPECT_TRUE(app.text == U"x\u00E9\u20AC\u00BFy");
    EXPECT_EQ(app.shortcuts, 0);
}

// A reader of the virtual keyboard as the kernel sees it: a queue of 64
// events (a key event and its SYN_REPORT are two) that the reader empties only
// when it gets to run, which is when the typer pauses. What does not fit is
// dropped, as evdev drops it.
class QueuedReader final : public VirtualKeyboard {
  public:
    void Key(std::uint16_t code, std::int32_t value) override {
        // Counts the SYN_REPORT as well: 32 key events fill the queue exactly, and the 33rd
        // without a run in between is dropped.
        if (queued_ + 2 > 64) {
            ++dropped;
            return;
        }
        queued_ += 2;
        // Halved, because the queue counts two entries for a key while peak counts key events.
        peak = std::max(peak, queued_ / 2);
        out.push_back({code, value});
    }
    void ReadLeds(std::vector<RawEvent>&) override {}
    int fd() const override { return -1; }
    // Empties the queue but keeps out, dropped and peak, so the checks at the end cover the whole
    // run.
    void Run() { queued_ = 0; }

    // Holds only the events that fitted, so a dropped one can also show up as wrong text when this
    // is decoded.
    std::vector<KeyOut> out;
    int dropped = 0;
    int peak = 0;  // the most key events between two runs

  private:
    int queued_ = 0;
};

TEST(TextTyperTest, LongTextsPauseSoThatAReaderDropsNothing) {
    const char* layouts[] = {"us", "fr"};  // fr: digits need Shift
    std::vector<std::uint8_t> text = PrintableBytes();
    std::u32string expected;
    for (std::uint8_t b : text) expected += Windows1252ToUnicode(b);
    for (const char* name : layouts) {
        for (UnicodeInput fallback : {UnicodeInput::kCtrlShiftU, UnicodeInput::kAltKeypad}) {
            SCOPED_TRACE(name);
            LayoutNames names{"", "", name, "", ""};
            auto layout = MakeLayout(names);
            ASSERT_NE(layout, nullptr);
            QueuedReader reader;
            VirtualKeys keys(reader);
            keys.Tap(KEY_CAPSLOCK);
            // Holding all eight modifiers makes the typer begin with the most releases, which
            // count towards its first burst as well.
            for (std::uint16_t code : {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL, KEY_RIGHTCTRL,
                                       KEY_LEFTALT, KEY_RIGHTALT, KEY_LEFTMETA, KEY_RIGHTMETA}) {
                keys.Press(code);
            }
            // The setup alone has queued 10 key events, or 20 entries. Without this run they would
            // count against the typer's first burst.
            reader.Run();
            // The last argument is called at each pause and stands for the reader getting its
            // turn. If the typer paused too rarely, the queue would overflow.
            TextTyper typer(*layout, fallback, nullptr, [&] { reader.Run(); });
            typer.Type(Chars(text), keys);
            EXPECT_EQ(reader.dropped, 0);
            // Stricter than the check on drops: the burst must also stay within the limit the
            // typer itself declares.
            EXPECT_LE(reader.peak, static_cast<int>(TextTyper::kMostBetweenPauses));
            XkbRecorder app(names);
            app.FeedAll(reader.out);
            EXPECT_TRUE(app.text == expected);
        }
    }
}

// Texts of any script, each typed with nothing held and with Caps Lock, Shift,
// Ctrl and Alt held, through both Unicode entries: the application gets
// exactly the code points of the text, in order, and no shortcut.
struct ScriptCase {
    const char* name;
    const char* layout;
    // Both the input and the expected output, so nothing may be composed or reordered: e followed
    // by U+0301 has to come back as two code points, not as U+00E9.
    std::u32string text;
};

// Carriage return appears here but line feed does not. Both type Enter, which the recorder reads
// back as one and the same character, so a line feed would not compare equal.
const ScriptCase kScriptCases[] = {
    {"astral code points", "us", U"a\U0001F600b\U0001D11E\U0010FFFDc\U0010FFFF"},
    {"astral code points where the digits need Shift", "fr",
     U"\U0001F600z\U0001F44D\U0010FFFD\U00020BB7"},
    {"CJK", "us", U"\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002\uD55C\uAD6D\uC5B4"},
    {"CJK on a layout with AltGr", "de", U"\u6F22\u5B57\u304B\u306A\u30AB\u30CA"},
    {"a combining sequence stays as typed", "us", U"e\u0301 a\u0308\u0304 \u1E9B\u0323"},
    {"a combining mark after a letter the layout has", "fr", U"\u00E9e\u0301\u00E8"},
    {"layout keys between missing characters", "de",
     U"Stra\u00DFe \u20AC \U0001F600 \u6F22\u5B57 \u03A9mega @\u00B5"},
    {"capitals around an entry share nothing with it", "us", U"AB\U0001F600CD\u00C9F"},
    {"control characters between entries", "gb", U"\u20AC\t\u00A3\r\U0001F600\u001B"},
};

// Lets a failed comparison list code points instead of glyphs that may not be printable: a
// followed by U+1F600 gives " U+0061 U+1F600". The buffer has room for the eight hex digits that a
// 32-bit value can need.
std::string Describe(const std::u32string& text) {
    std::string out;
    char code[16];
    for (char32_t c : text) {
        std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(c));
        out += code;
    }
    return out;
}

TEST(TextTyperTest, EveryScriptArrivesThroughEitherEntry) {
    // The two extremes: nothing held, and Caps Lock together with Shift, Ctrl and Alt.
    const HeldCase* held_cases[] = {&kHeldCases[0], &kHeldCases[7]};
    for (const ScriptCase& c : kScriptCases) {
        LayoutNames names{"", "", c.layout, "", ""};
        auto layout = MakeLayout(names);
        ASSERT_NE(layout, nullptr);
        for (UnicodeInput fallback : {UnicodeInput::kCtrlShiftU, UnicodeInput::kAltKeypad}) {
            for (const HeldCase* held : held_cases) {
                SCOPED_TRACE(
                    std::string(c.name) + ", " +
                    (fallback == UnicodeInput::kCtrlShiftU ? "ctrl-shift-u" : "alt-keypad") +
                    ", with " + held->name);
                FakeVirtualKeyboard keyboard;
                VirtualKeys keys(keyboard);
                XkbRecorder app(names);
                if (held->caps_lock) keys.Tap(KEY_CAPSLOCK);
                for (std::uint16_t code : held->held) keys.Press(code);
                app.FeedAll(keyboard.out);
                // Everything before this index has just been fed to the recorder, so the second
                // feed starts here.
                std::size_t before = keyboard.out.size();
                TextTyper typer(*layout, fallback, nullptr);

                typer.Type(c.text, keys);
                app.FeedAll(keyboard.out, before);

                EXPECT_EQ(Describe(app.text), Describe(c.text));
                EXPECT_EQ(app.shortcuts, 0);
                EXPECT_EQ(keys.caps_lock_on(), held->caps_lock);
                for (int code = 0; code < KEY_CNT; ++code) {
                    EXPECT_FALSE(keys.IsDown(code)) << "key " << code << " left down";
                }
            }
        }
    }
}

// 79 characters of four UTF-8 bytes each, and other long texts of missing
// characters, through a reader that empties its queue only at the pauses.
TEST(TextTyperTest, LongTextsOfMissingCharactersPauseSoThatAReaderDropsNothing) {
    std::u32string astral, cjk, combining;
    for (char32_t c = 0; c < 79; ++c) {
        astral += U'\U0001F600' + c;
        // The step of 97 spreads the characters from U+4E00 to U+6B8E, so that their hex digits
        // vary much more than in a run of neighbours.
        cjk += U'\u4E00' + c * 97;
        // Even positions give a letter and odd ones a combining mark, so the text begins a,
        // U+0301, c, U+0303. On the US layout this switches between plain keys and Unicode entries
        // at every character.
        combining += c % 2 == 0 ? U'a' + c % 26 : U'\u0300' + c % 0x70;
    }
    astral.back() = U'\U0010FFFD';  // six hex digits
    const std::u32string* texts[] = {&astral, &cjk, &combining};
    for (const char* name : {"us", "fr"}) {
        LayoutNames names{"", "", name, "", ""};
        auto layout = MakeLayout(names);
        ASSERT_NE(layout, nullptr);
        for (UnicodeInput fallback : {UnicodeInput::kCtrlShiftU, UnicodeInput::kAltKeypad}) {
            for (const std::u32string* text : texts) {
                // The first two code points are enough to tell the three texts apart in a failure
                // message.
                SCOPED_TRACE(std::string(name) + Describe(text->substr(0, 2)));
                QueuedReader reader;
                VirtualKeys keys(reader);
                keys.Tap(KEY_CAPSLOCK);
                keys.Press(KEY_RIGHTSHIFT);
                // Clears the setup's events, so that peak and dropped measure the typer's own
                // bursts.
                reader.Run();
                TextTyper typer(*layout, fallback, nullptr, [&] { reader.Run(); });
                typer.Type(*text, keys);
                EXPECT_EQ(reader.dropped, 0);
                EXPECT_LE(reader.peak, static_cast<int>(TextTyper::kMostBetweenPauses));
                XkbRecorder app(names);
                app.FeedAll(reader.out);
                EXPECT_EQ(Describe(app.text), Describe(*text));
                EXPECT_EQ(app.shortcuts, 0);
            }
        }
    }
}

// A user of another script types thousands of different characters the
// layout lacks: the first are named once each, then one line says that
// further ones are not, and nothing more comes however long the run.
TEST(TextTyperTest, WarningsNameTheFirstMissingCharactersOnly) {
    LayoutNames names{"", "", "us", "", ""};
    auto layout = MakeLayout(names);
    ASSERT_NE(layout, nullptr);
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    std::vector<std::string> warnings;
    TextTyper typer(*layout, UnicodeInput::kCtrlShiftU,
                    [&](const std::string& text) { warnings.push_back(text); });
    std::u32string all;
    for (int round = 0; round < 60; ++round) {
        std::u32string text;
        // Each round continues where the last one ended, so 60 rounds of 79 give 4740 different
        // characters, U+4E00 to U+6083.
        for (char32_t i = 0; i < 79; ++i) text += U'\u4E00' + round * 79 + i;
        typer.Type(text, keys);
        typer.Type(text.substr(0, 1), keys);  // a character named before
        all += text + text.substr(0, 1);
    }
    // One warning for each named character, plus the closing line. The first round already goes
    // past the limit, and the 59 after it must add nothing.
    ASSERT_EQ(warnings.size(), TextTyper::kWarnedCapacity + 1);
    EXPECT_NE(warnings[0].find("U+4E00"), std::string::npos);
    // U+4E1F is the 32nd character from U+4E00, so this line holds only while kWarnedCapacity is
    // 32. Changing the constant means changing this code point.
    EXPECT_NE(warnings[TextTyper::kWarnedCapacity - 1].find("U+4E1F"), std::string::npos);
    EXPECT_NE(warnings.back().find("not named"), std::string::npos);
    XkbRecorder app(names);
    app.FeedAll(keyboard.out);
    EXPECT_TRUE(app.text == all);  // the warnings stop, the characters do not
}

// A layout with no U or no hex digits (Russian has no Latin letters) cannot
// type the Ctrl+Shift+U entry: the character is left out, and the warning
// says so instead of claiming that it was typed.
TEST(TextTyperTest, CtrlShiftUIsLeftOutWhereTheLayoutCannotTypeTheEntry) {
    LayoutNames names{"", "", "ru", "", ""};
    auto layout = MakeLayout(names);
    ASSERT_NE(layout, nullptr);
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    std::vector<std::string> warnings;
    TextTyper typer(*layout, UnicodeInput::kCtrlShiftU,
                    [&](const std::string& text) { warnings.push_back(text); });
    // The Latin a is missing from this layout just as the emoji is, which accounts for two
    // warnings and leaves only the two Cyrillic letters.
    typer.Type(U"\u0434a\U0001F600\u0434", keys);  // д a 😀 д
    XkbRecorder app(names);
    app.FeedAll(keyboard.out);
    EXPECT_EQ(Describe(app.text), Describe(U"\u0434\u0434"));
    // Guards against a partial entry: if Ctrl and Shift were pressed before the typer found that U
    // has no key, the application could see a shortcut.
    EXPECT_EQ(app.shortcuts, 0);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("left out"), std::string::npos) << warnings[0];
}

TEST(TextTyperTest, ValuesThatAreNoCharactersTypeNothing) {
    auto layout = MakeLayout({"", "", "us", "", ""});
    ASSERT_NE(layout, nullptr);
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    int warnings = 0;
    TextTyper typer(*layout, UnicodeInput::kCtrlShiftU, [&](const std::string&) { ++warnings; });
    // The first and last surrogates, the first value past U+10FFFF and the largest 32-bit value.
    // Unlike characters a layout lacks, they must cause neither an entry nor a warning.
    const char32_t text[] = {0xD800, 0xDFFF, 0x110000, 0xFFFFFFFF};
    typer.Type(text, keys);
    EXPECT_TRUE(keyboard.out.empty());
    EXPECT_EQ(warnings, 0);
}

struct StrokeCase {
    const char* layout;
    char32_t character;
    // Empty when no single key, with or without Shift or AltGr, gives the character.
    std::optional<Stroke> stroke;
};

TEST(LayoutTest, FindsTheKeyOfEachLayout) {
    // In a Stroke the two flags are Shift and then AltGr. The KEY_ names follow key positions on a
    // US keyboard, so the German z is on KEY_Y and the French a on KEY_Q, and the French 1 needs
    // Shift.
    const StrokeCase cases[] = {
        {"us", U'a', Stroke{KEY_A, false, false}},
        {"us", U'A', Stroke{KEY_A, true, false}},
        {"us", U'1', Stroke{KEY_1, false, false}},
        {"us", U'!', Stroke{KEY_1, true, false}},
        {"us", U' ', Stroke{KEY_SPACE, false, false}},
        {"us", U'\u00E9', std::nullopt},
        {"us", U'\u20AC', std::nullopt},
        {"de", U'z', Stroke{KEY_Y, false, false}},
        {"de", U'@', Stroke{KEY_Q, false, true}},
        {"de", U'\u20AC', Stroke{KEY_E, false, true}},
        {"de", U'\u00DF', Stroke{KEY_MINUS, false, false}},
        {"de", U'\u00E9', std::nullopt},  // only through the dead acute
        {"fr", U'1', Stroke{KEY_1, true, false}},
        {"fr", U'a', Stroke{KEY_Q, false, false}},
        {"fr", U'\u00E9', Stroke{KEY_2, false, false}},
    };
    for (const StrokeCase& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " U+" + std::to_string(unsigned(c.character)));
        auto layout = MakeLayout({"", "", c.layout, "", ""});
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->Find(c.character), c.stroke);
    }
}

TEST(LayoutTest, AltGrIsTheRightAltWhereTheLayoutHasLevelThree) {
    // Zero means that the layout has no third level. The same us layout gains one through its intl
    // variant, so the variant has to be taken into account and not just the layout name.
    EXPECT_EQ(MakeLayout({"", "", "us", "", ""})->level3_key(), 0);
    EXPECT_EQ(MakeLayout({"", "", "de", "", ""})->level3_key(), KEY_RIGHTALT);
    EXPECT_EQ(MakeLayout({"", "", "us", "intl", ""})->level3_key(), KEY_RIGHTALT);
}

TEST(LayoutTest, UnknownLayoutFailsWithAReason) {
    std::string error;
    EXPECT_EQ(Layout::Create({"", "", "no-such-layout", "", ""}, &error), nullptr);
    // The message has to contain the rejected name, so that a user can see which setting is wrong.
    EXPECT_NE(error.find("no-such-layout"), std::string::npos);
}

TEST(LayoutTest, ReadsDebianKeyboardDefaults) {
    struct Case {
        const char* text;
        LayoutNames names;
    };
    // Between them the cases cover double, single and no quotes, a comment line, indentation, an
    // export prefix, CR LF line ends and an unrelated variable that is ignored. A list such as
    // us,ru stays one string, and an empty text leaves every name empty.
    const Case cases[] = {
        {"XKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\nXKBVARIANT=\"nodeadkeys\"\nXKBOPTIONS=\"\"\n"
         "BACKSPACE=\"guess\"\n",
         {"", "pc105", "de", "nodeadkeys", ""}},
        {"# comment\n  XKBLAYOUT=fr\nexport XKBOPTIONS='ctrl:nocaps'\n",
         {"", "", "fr", "", "ctrl:nocaps"}},
        {"XKBLAYOUT=\"us,ru\"\r\nXKBOPTIONS=\"grp:alt_shift_toggle\"\r\n",
         {"", "", "us,ru", "", "grp:alt_shift_toggle"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseKeyboardDefaults(c.text), c.names);
    }
}

}  // namespace
}  // namespace zelta::hook::evdev
