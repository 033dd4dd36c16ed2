// Which way a text goes with MIRLA_UNICODE_INPUT=clipboard: pasted (the
// paste keystroke on the uinput keys) when it holds a character the layout
// lacks, else the next way (the compositor's virtual keyboard, then
// Ctrl+Shift+U) for that text or for good, with the warning that says why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/hook/evdev/compositor_typist.h"
#include "platform/hook/evdev/paste_keys.h"
#include "platform/hook/evdev/text_typer.h"
#include "tests/evdev/fake_devices.h"
#include "tests/evdev/scoped_env.h"

namespace zelta::hook::evdev {
namespace {

using namespace std::string_literals;
using Outcome = CompositorTypist::Outcome;
using testing::FakeVirtualKeyboard;
using testing::KeyOut;

// A path that records the texts it took and answers as told; the clipboard
// strikes its paste keystroke through strike, as the real one does.
class FakePath final : public CompositorTypist {
  public:
    bool ready() const override { return ready_; }
    // The warnings quote this text in brackets, as in "(told so)", which lets a case check that
    // the reason of the path reaches the user.
    std::string error() const override { return "told so"; }
    int fd() const override { return -1; }
    void Dispatch() override {}
    // Takes the next scripted answer, or kTyped once the list is empty, so a list of one answer
    // decides the first text only. The text is recorded only when the answer is kTyped; a text
    // that failed must therefore show up in the other path or nowhere.
    Outcome Type(std::span<const char32_t> text) override {
        const Outcome outcome = answers.empty() ? Outcome::kTyped : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        // Runs whatever the answer is, and while the typer is still inside its own Type call,
        // which is the only time StrikePaste is expected to succeed. The fake that plays the
        // virtual keyboard leaves strike empty, hence the test.
        if (strike) strike();
        if (outcome == Outcome::kTyped) texts.emplace_back(text.begin(), text.end());
        // kCut always ends the path, while kNotSent ends it only when stays_ready is false. This
        // is what separates a failure of one text from the loss of the clipboard for good.
        if (outcome == Outcome::kCut || (outcome == Outcome::kNotSent && !stays_ready)) {
            ready_ = false;
        }
        return outcome;
    }

    bool ready_ = true;
    bool stays_ready = true;       // after kNotSent
    std::vector<Outcome> answers;  // in turn, then kTyped
    std::function<void()> strike;
    std::vector<std::u32string> texts;
};

// The third name is the layout and the fourth its variant. The US layout has keys for a, b and c
// but none for é or Ж, which decides the way each text takes.
const LayoutNames kUs{"", "", "us", "", ""};

struct OrderCase {
    const char* what;
    // When false, SetClipboard gets nullptr instead of the fake, which is a different case from a
    // clipboard that is there but not ready.
    bool clipboard_there;
    bool clipboard_ready;
    std::vector<Outcome> clipboard_answers;
    bool stays_ready;
    bool keyboard_ready;
    // Two texts typed one after the other, and where each went.
    std::vector<std::u32string> pasted;
    // Texts taken by the compositor's virtual keyboard, not keys sent on the uinput keyboard.
    std::vector<std::u32string> through_keyboard;
    // Presses of the U key on the uinput keyboard, one for each character entered as Ctrl+Shift+U.
    // With neither path usable, "aé" gives one, as a has its own key, and "Ж" gives another, so 2.
    int ctrl_shift_u_entries;
    // Stays kClipboard while the clipboard can still be used, even after a text it failed to
    // paste; otherwise it names the way that took over for good.
    UnicodeInput fallback_after;
    const char* warned;  // in some warning; "" for no warning at all
};

TEST(ClipboardPathTest, TextsGoThroughTheClipboardFirstThenTheNextWay) {
    // A scripted answer applies to "aé" alone, so where "Ж" ends up tells whether the typer went
    // back to the clipboard. After a kNotSent that leaves it ready, "Ж" is pasted; after a kCut it
    // goes through the virtual keyboard, and "aé" is in neither list because it must not be typed
    // twice.
    const OrderCase cases[] = {
        {"pasted", true, true, {}, true, true, {U"aé", U"Ж"}, {}, 0, UnicodeInput::kClipboard, ""},
        {"the owner did not answer: that text through the virtual keyboard",
         true,
         true,
         {Outcome::kNotSent},
         true,
         true,
         {U"Ж"},
         {U"aé"},
         0,
         UnicodeInput::kClipboard,
         "could not be pasted through the clipboard (told so)"},
        {"the owner did not answer and no virtual keyboard: that text as Ctrl+Shift+U",
         true,
         true,
         {Outcome::kNotSent},
         true,
         false,
         {U"Ж"},
         {},
         1,
         UnicodeInput::kClipboard,
         "could not be pasted"},
        {"no clipboard control: the virtual keyboard for good",
         true,
         false,
         {},
         true,
         true,
         {},
         {U"aé", U"Ж"},
         0,
         UnicodeInput::kVirtualKeyboard,
         "the clipboard cannot be used"},
        {"no clipboard asked for, no virtual keyboard: Ctrl+Shift+U",
         false,
         false,
         {},
         true,
         false,
         {},
         {},
         2,
         UnicodeInput::kCtrlShiftU,
         "no clipboard of the compositor was asked for"},
        {"the clipboard lost once the text was offered: not typed again, then the next way",
         true,
         true,
         {Outcome::kCut},
         true,
         true,
         {},
         {U"Ж"},
         0,
         UnicodeInput::kVirtualKeyboard,
         "may be lost"},
        {"the clipboard lost before it sent anything: the text the next way",
         true,
         true,
         {Outcome::kNotSent},
         false,
         true,
         {},
         {U"aé", U"Ж"},
         0,
         UnicodeInput::kVirtualKeyboard,
         "(told so); they are typed through the compositor's virtual keyboard instead"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto layout = Layout::Create(kUs, &error);
        ASSERT_NE(layout, nullptr) << error;
        FakeVirtualKeyboard keyboard;
        VirtualKeys keys(keyboard);
        FakePath clipboard;
        // The fakes get their state before the typer is given them, so that a path that is not
        // ready is so from the start.
        clipboard.ready_ = c.clipboard_ready;
        clipboard.answers = c.clipboard_answers;
        clipboard.stays_ready = c.stays_ready;
        FakePath virtual_keyboard;
        virtual_keyboard.ready_ = c.keyboard_ready;
        std::vector<std::string> warnings;
        TextTyper typer(*layout, UnicodeInput::kClipboard,
                        [&](const std::string& w) { warnings.push_back(w); });
        // Set once the typer exists, since the lambda calls back into it. The expectation checks
        // that the paste keystroke is accepted while a text is being typed; the last check of the
        // loop is its opposite.
        clipboard.strike = [&] { EXPECT_TRUE(typer.StrikePaste(PasteKeys::kCtrlV)); };
        typer.SetCompositor(&virtual_keyboard);
        typer.SetClipboard(c.clipboard_there ? &clipboard : nullptr);
        typer.Type(U"aé"s, keys);
        typer.Type(U"abc"s, keys);  // the layout's: keys, never pasted
        typer.Type(U"Ж"s, keys);

        EXPECT_EQ(clipboard.texts, c.pasted);
        EXPECT_EQ(virtual_keyboard.texts, c.through_keyboard);
        // Only presses are counted, as the value 1 leaves releases out. None of the typed texts
        // holds the letter u, so a press of this key can only come from a Ctrl+Shift+U entry.
        EXPECT_EQ(std::count(keyboard.out.begin(), keyboard.out.end(), KeyOut{KEY_U, 1}),
                  c.ctrl_shift_u_entries);
        EXPECT_EQ(typer.fallback(), c.fallback_after);
        std::string said;
        // Warnings about a character without a key are left out, because they do not tell which
        // way a text went and would upset the case that expects no warning.
        for (const std::string& w : warnings) {
            if (w.find("has no key for") == std::string::npos) said += w + "\n";
        }
        if (*c.warned == '\0') {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(c.warned), std::string::npos) << said;
        }
        EXPECT_FALSE(typer.StrikePaste(PasteKeys::kCtrlV)) << "struck outside a text";
    }
}

TEST(ClipboardPathTest, TheSameFailureIsSaidOnceInARow) {
    std::string error;
    auto layout = Layout::Create(kUs, &error);
    ASSERT_NE(layout, nullptr) << error;
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    FakePath clipboard;
    // Traced over the four texts: the first failure is said, the second is the same again and
    // stays silent, the success ends the row, and the last failure is said anew. That makes 2
    // warnings, 3 texts through the virtual keyboard and 1 pasted. The clipboard stays ready after
    // kNotSent, so it is asked each time.
    clipboard.answers = {Outcome::kNotSent, Outcome::kNotSent, Outcome::kTyped, Outcome::kNotSent};
    FakePath virtual_keyboard;
    int said = 0;
    TextTyper typer(*layout, UnicodeInput::kClipboard, [&](const std::string& w) {
        if (w.find("could not be pasted") != std::string::npos) ++said;
    });
    typer.SetCompositor(&virtual_keyboard);
    typer.SetClipboard(&clipboard);
    for (int i = 0; i < 4; ++i) typer.Type(U"é"s, keys);
    EXPECT_EQ(said, 2);
    EXPECT_EQ(virtual_keyboard.texts.size(), 3u);
    EXPECT_EQ(clipboard.texts.size(), 1u);
}

TEST(ClipboardPathTest, ThePasteKeystrokeIsStruckWithTheUsersModifiersLetGo) {
    const struct {
        const char* what;
        const char* layout;
        PasteKeys paste;
        // All the events expected after the release of the user's key, in order: modifiers go down
        // before the key and come up after it in reverse.
        std::vector<KeyOut> struck;
    } cases[] = {
        {"Ctrl+V",
         "us",
         PasteKeys::kCtrlV,
         {{KEY_LEFTCTRL, 1}, {KEY_V, 1}, {KEY_V, 0}, {KEY_LEFTCTRL, 0}}},
        {"Ctrl+V on Dvorak: the key with v",
         "us(dvorak)",
         PasteKeys::kCtrlV,
         {{KEY_LEFTCTRL, 1}, {KEY_DOT, 1}, {KEY_DOT, 0}, {KEY_LEFTCTRL, 0}}},
        {"Ctrl+V on a layout without v: the key of V",
         "ru",
         PasteKeys::kCtrlV,
         {{KEY_LEFTCTRL, 1}, {KEY_V, 1}, {KEY_V, 0}, {KEY_LEFTCTRL, 0}}},
        {"Shift+Insert",
         "us",
         PasteKeys::kShiftInsert,
         {{KEY_LEFTSHIFT, 1}, {KEY_INSERT, 1}, {KEY_INSERT, 0}, {KEY_LEFTSHIFT, 0}}},
        {"Ctrl+Shift+V",
         "us",
         PasteKeys::kCtrlShiftV,
         {{KEY_LEFTCTRL, 1},
          {KEY_LEFTSHIFT, 1},
          {KEY_V, 1},
          {KEY_V, 0},
          {KEY_LEFTSHIFT, 0},
          {KEY_LEFTCTRL, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string layout_name = c.layout;
        std::string variant;
        // Splits a name such as "us(dvorak)": the bracket is at 2 and the size is 10, so the
        // variant is the 6 characters from 3, "dvorak", and the name is cut to "us". The variant
        // has to be taken before the cut. A name without a bracket leaves it empty.
        if (const auto open = layout_name.find('('); open != std::string::npos) {
            variant = layout_name.substr(open + 1, layout_name.size() - open - 2);
            layout_name.resize(open);
        }
        std::string error;
        auto layout = Layout::Create({"", "", layout_name, variant, ""}, &error);
        ASSERT_NE(layout, nullptr) << error;
        FakeVirtualKeyboard keyboard;
        VirtualKeys keys(keyboard);
        keys.Press(KEY_RIGHTALT);  // the user's hotkey still down
        FakePath clipboard;
        TextTyper typer(*layout, UnicodeInput::kClipboard, nullptr);
        clipboard.strike = [&] { typer.StrikePaste(c.paste); };
        typer.SetClipboard(&clipboard);
        // Taken after the hotkey went down, so this index is that of the first event the typer
        // itself sends.
        const std::size_t before = keyboard.out.size();
        // No layout in the table has a key for this character, so the text has to go through the
        // clipboard.
        typer.Type(U"😀"s, keys);
        // Everything after the first event is compared, up to the end, so the test also fails if
        // the typer pressed the user's Alt again after the paste.
        std::vector<KeyOut> struck(keyboard.out.begin() + before + 1, keyboard.out.end());
        EXPECT_EQ(keyboard.out[before], (KeyOut{KEY_RIGHTALT, 0}));
        EXPECT_EQ(struck, c.struck);
        EXPECT_EQ(clipboard.texts, std::vector<std::u32string>{U"😀"});
    }
}

// Upper and lower case are read alike, but the separator has to be a plus sign: "ctrl-v" gives no
// value, and neither does an empty string.
TEST(ClipboardPathTest, PasteKeysAreReadFromTheirNames) {
    const struct {
        const char* value;
        std::optional<PasteKeys> keys;
    } cases[] = {
        {"ctrl+v", PasteKeys::kCtrlV},
        {"Ctrl+V", PasteKeys::kCtrlV},
        {"shift+insert", PasteKeys::kShiftInsert},
        {"ctrl+shift+v", PasteKeys::kCtrlShiftV},
        {"ctrl-v", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParsePasteKeys(c.value), c.keys) << c.value;
}

// The variable, when set, wins over the file's setting; "auto" or a value not
// known gives the session's default (here the console's: no display).
TEST(ClipboardPathTest, TheVariableWinsOverTheFilesSetting) {
    const struct {
        const char* variable;  // nullptr: unset
        const char* setting;
        UnicodeInput input;
        const char* paste_variable;
        const char* paste_setting;
        PasteKeys keys;
    } cases[] = {
        {nullptr, "", UnicodeInput::kAltKeypad, nullptr, "", PasteKeys::kCtrlV},
        {nullptr, "clipboard", UnicodeInput::kClipboard, nullptr, "ctrl+shift+v",
         PasteKeys::kCtrlShiftV},
        {nullptr, "Skip", UnicodeInput::kSkip, nullptr, "Shift+Insert", PasteKeys::kShiftInsert},
        {nullptr, "unknown", UnicodeInput::kAltKeypad, nullptr, "unknown", PasteKeys::kCtrlV},
        {"ctrl-shift-u", "clipboard", UnicodeInput::kCtrlShiftU, "ctrl+v", "ctrl+shift+v",
         PasteKeys::kCtrlV},
        {"auto", "clipboard", UnicodeInput::kAltKeypad, "nonsense", "shift+insert",
         PasteKeys::kCtrlV},
        {"", "skip", UnicodeInput::kSkip, "", "shift+insert", PasteKeys::kShiftInsert},
    };
    // Clears all four variables first, so that the session running the tests has no say in the
    // results. Without a display the default is kAltKeypad, which the rows with "auto" and
    // "unknown" rely on.
    ScopedEnv input("MIRLA_UNICODE_INPUT", nullptr), paste("MIRLA_PASTE_KEYS", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr), display("DISPLAY", nullptr);
    for (const auto& c : cases) {
        // A std::string must not be built from a null pointer, so an unset variable gets a label
        // of its own.
        SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + " / " + c.setting);
        // Made anew for each row and gone at the end of it, inside the guards above.
        ScopedEnv chosen_input("MIRLA_UNICODE_INPUT", c.variable);
        ScopedEnv chosen_paste("MIRLA_PASTE_KEYS", c.paste_variable);
        EXPECT_EQ(ChooseUnicodeInput(c.setting), c.input);
        EXPECT_EQ(ChoosePasteKeys(c.paste_setting), c.keys);
    }
}

}  // namespace
}  // namespace zelta::hook::evdev
