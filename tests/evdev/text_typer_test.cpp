#include "platform/hook/evdev/text_typer.h"

#include <gtest/gtest.h>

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
        text += c != 0 ? c : b;
    }
    return text;
}

std::unique_ptr<Layout> MakeLayout(const LayoutNames& names) {
    std::string error;
    auto layout = Layout::Create(names, &error);
    EXPECT_NE(layout, nullptr) << error;
    return layout;
}

// Every byte a text can type: 32 to 255 without DEL and the undefined ones.
std::vector<std::uint8_t> PrintableBytes() {
    std::vector<std::uint8_t> bytes;
    for (int b = 32; b < 256; ++b) {
        if (b != 0x7F && Windows1252ToUnicode(static_cast<std::uint8_t>(b)) != 0)
            bytes.push_back(b);
    }
    return bytes;
}

struct HeldCase {
    const char* name;
    std::vector<std::uint16_t> held;
    bool caps_lock;
};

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
            std::size_t before = keyboard.out.size();
            TextTyper typer(*layout, UnicodeInput::kCtrlShiftU, nullptr);
            app.FeedAll(keyboard.out);

            ReleasedModifiers released = typer.Type(Chars(bytes), keys);
            app.FeedAll(keyboard.out, before);

            EXPECT_TRUE(app.text == expected);
            EXPECT_EQ(app.shortcuts, 0);
            EXPECT_EQ(app.Active(XKB_MOD_NAME_CAPS), held.caps_lock);
            EXPECT_EQ(keys.caps_lock_on(), held.caps_lock);
            std::vector<std::uint16_t> given(released.codes.begin(),
                                             released.codes.begin() + released.count);
            std::vector<std::uint16_t> wanted = held.held;
            std::sort(given.begin(), given.end());
            std::sort(wanted.begin(), wanted.end());
            EXPECT_EQ(given, wanted);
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
    for (int b = 1; b < 32; ++b) text.push_back(b);
    text.push_back(0x7F);
    typer.Type(Chars(text), keys);
    std::vector<KeyOut> wanted;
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
    keys.Press(KEY_RIGHTALT);
    std::size_t before = keyboard.out.size();
    TextTyper typer(*layout, UnicodeInput::kAltKeypad, nullptr);
    const std::uint8_t text[] = {'x', 0xE9, 0x80, 0xBF, 'y'};  // x é € ¿ y
    typer.Type(Chars(text), keys);
    XkbRecorder app(names);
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
        if (queued_ + 2 > 64) {
            ++dropped;
            return;
        }
        queued_ += 2;
        out.push_back({code, value});
    }
    void ReadLeds(std::vector<RawEvent>&) override {}
    int fd() const override { return -1; }
    void Run() { queued_ = 0; }

    std::vector<KeyOut> out;
    int dropped = 0;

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
            for (std::uint16_t code : {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL, KEY_RIGHTCTRL,
                                       KEY_LEFTALT, KEY_RIGHTALT, KEY_LEFTMETA, KEY_RIGHTMETA}) {
                keys.Press(code);
            }
            reader.Run();
            TextTyper typer(*layout, fallback, nullptr, [&] { reader.Run(); });
            typer.Type(Chars(text), keys);
            EXPECT_EQ(reader.dropped, 0);
            XkbRecorder app(names);
            app.FeedAll(reader.out);
            EXPECT_TRUE(app.text == expected);
        }
    }
}

struct StrokeCase {
    const char* layout;
    char32_t character;
    std::optional<Stroke> stroke;
};

TEST(LayoutTest, FindsTheKeyOfEachLayout) {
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
    EXPECT_EQ(MakeLayout({"", "", "us", "", ""})->level3_key(), 0);
    EXPECT_EQ(MakeLayout({"", "", "de", "", ""})->level3_key(), KEY_RIGHTALT);
    EXPECT_EQ(MakeLayout({"", "", "us", "intl", ""})->level3_key(), KEY_RIGHTALT);
}

TEST(LayoutTest, UnknownLayoutFailsWithAReason) {
    std::string error;
    EXPECT_EQ(Layout::Create({"", "", "no-such-layout", "", ""}, &error), nullptr);
    EXPECT_NE(error.find("no-such-layout"), std::string::npos);
}

TEST(LayoutTest, ReadsDebianKeyboardDefaults) {
    struct Case {
        const char* text;
        LayoutNames names;
    };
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
