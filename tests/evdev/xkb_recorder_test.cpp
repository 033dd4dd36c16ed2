// The test instrument itself: the recorder reads the Unicode entries as GTK,
// IBus and the console do, so that a typer fault in an entry shows as a
// wrong character rather than passing unseen.
#include "tests/evdev/xkb_recorder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace zelta::hook::evdev::testing {
namespace {

// Key events in a short notation: +code presses, -code releases, a code
// alone is a tap.
struct Step {
    std::uint16_t code;
    int how;  // 1 down, 0 up, 2 tap
};
Step Down(std::uint16_t code) {
    return {code, 1};
}
Step Up(std::uint16_t code) {
    return {code, 0};
}
Step Tap(std::uint16_t code) {
    return {code, 2};
}

// A tap passes both conditions below, so Tap(KEY_U) gives a press and then a release, while Down
// and Up give one event each.
std::vector<KeyOut> Events(std::initializer_list<Step> steps) {
    std::vector<KeyOut> out;
    for (const Step& step : steps) {
        if (step.how != 0) out.push_back({step.code, 1});
        if (step.how != 1) out.push_back({step.code, 0});
    }
    return out;
}

// Ctrl+Shift+U with Ctrl and Shift let go before the digits, as typed.
const std::initializer_list<Step> kHexStart = {Down(KEY_LEFTCTRL), Down(KEY_LEFTSHIFT), Tap(KEY_U),
                                               Up(KEY_LEFTSHIFT), Up(KEY_LEFTCTRL)};

// Appends the case's own keys to a fresh copy of the opening chord, which is six events long. Ctrl
// and Shift are already up by then, so a case that wants Shift during the digits has to press it
// itself.
std::vector<KeyOut> Hex(std::initializer_list<Step> digits_and_end) {
    std::vector<KeyOut> out = Events(kHexStart);
    std::vector<KeyOut> rest = Events(digits_and_end);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

struct Case {
    const char* name;
    const char* layout;
    std::vector<KeyOut> keys;
    std::u32string text;
    // Expected value of the recorder's shortcuts counter. It is 1 for a key turned away inside an
    // entry and also for an entry whose value is too large, such as 110000 ended by Space.
    int refused;
};

// The values can be worked out by hand. On the fr layout Shift with KEY_1 gives 1 and Shift with
// KEY_Q gives A, so that entry reads 1A. The keypad cases are decimal: 128512 is U+1F600 and 65 is
// A, while 55296 is the surrogate U+D800 and 1114112 is 0x110000, one past the last code point. A
// plain letter at the end of some cases shows that ordinary typing works again after a dropped or
// cancelled entry.
TEST(XkbRecorderTest, ReadsTheUnicodeEntriesAsTheirReadersDo) {
    const Case cases[] = {
        {"a hex entry ended by Space", "us",
         Hex({Tap(KEY_1), Tap(KEY_F), Tap(KEY_6), Tap(KEY_0), Tap(KEY_0), Tap(KEY_SPACE)}),
         U"\U0001F600", 0},
        {"Shift let go after a digit commits at once", "us",
         Hex({Tap(KEY_4), Tap(KEY_1), Down(KEY_LEFTSHIFT), Up(KEY_LEFTSHIFT), Tap(KEY_SPACE)}),
         U"A ", 0},
        {"capital hex digits typed with Shift held, on a layout whose digits need it", "fr",
         Hex({Down(KEY_LEFTSHIFT), Tap(KEY_1), Tap(KEY_Q), Tap(KEY_SPACE), Up(KEY_LEFTSHIFT)}),
         U"\u001A", 0},
        {"a seventh digit is refused", "us",
         Hex({Tap(KEY_1), Tap(KEY_0), Tap(KEY_F), Tap(KEY_F), Tap(KEY_F), Tap(KEY_D), Tap(KEY_F),
              Tap(KEY_SPACE)}),
         U"\U0010FFFD", 1},
        {"a value above U+10FFFF is not committed", "us",
         Hex({Tap(KEY_1), Tap(KEY_1), Tap(KEY_0), Tap(KEY_0), Tap(KEY_0), Tap(KEY_0),
              Tap(KEY_SPACE), Tap(KEY_A)}),
         U"a", 1},
        {"a key that is no hex digit is refused inside the entry", "us",
         Hex({Tap(KEY_4), Tap(KEY_G), Tap(KEY_1), Tap(KEY_ENTER)}), U"A", 1},
        {"Escape cancels the entry", "us", Hex({Tap(KEY_4), Tap(KEY_ESC), Tap(KEY_A)}), U"a", 0},
        {"Alt and keypad digits, written when Alt goes up", "us",
         Events({Down(KEY_LEFTALT), Tap(KEY_KP1), Tap(KEY_KP2), Tap(KEY_KP8), Tap(KEY_KP5),
                 Tap(KEY_KP1), Tap(KEY_KP2), Up(KEY_LEFTALT)}),
         U"\U0001F600", 0},
        {"the console writes at any modifier that goes up", "us",
         Events({Down(KEY_LEFTALT), Tap(KEY_KP6), Tap(KEY_KP5), Down(KEY_LEFTSHIFT),
                 Up(KEY_LEFTSHIFT), Up(KEY_LEFTALT)}),
         U"A", 0},
        {"the console drops a surrogate and values above U+10FFFF", "us",
         Events({Down(KEY_LEFTALT), Tap(KEY_KP5), Tap(KEY_KP5), Tap(KEY_KP2), Tap(KEY_KP9),
                 Tap(KEY_KP6), Up(KEY_LEFTALT), Down(KEY_LEFTALT), Tap(KEY_KP1), Tap(KEY_KP1),
                 Tap(KEY_KP1), Tap(KEY_KP4), Tap(KEY_KP1), Tap(KEY_KP1), Tap(KEY_KP2),
                 Up(KEY_LEFTALT), Tap(KEY_B)}),
         U"b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case keeps held modifiers, a half-typed entry and the shortcuts
        // count from leaking into the next one.
        XkbRecorder app(LayoutNames{"", "", c.layout, "", ""});
        app.FeedAll(c.keys);
        EXPECT_TRUE(app.text == c.text);
        EXPECT_EQ(app.shortcuts, c.refused);
    }
}

}  // namespace
}  // namespace zelta::hook::evdev::testing
