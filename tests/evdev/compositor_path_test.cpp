// Which way each text goes on Wayland: the keys of the layout on the uinput
// keyboard, the compositor's virtual keyboard for a text with characters the
// layout lacks, Ctrl+Shift+U where the compositor has none or lost it; and
// the user's keys around a text arriving around it, in order.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/hook/evdev/compositor_typist.h"
#include "platform/hook/evdev/key_router.h"
#include "platform/hook/evdev/text_typer.h"
#include "tests/evdev/fake_devices.h"
#include "tests/evdev/xkb_recorder.h"

namespace zelta::hook::evdev {
namespace {

using testing::FakeSource;
using testing::FakeVirtualKeyboard;
using testing::XkbRecorder;

// The compositor's typist: records each text with the number of uinput key
// events sent before it, which the compositor has handled by then
// (compositor_typist.h), and answers as told.
class FakeCompositor final : public CompositorTypist {
  public:
    explicit FakeCompositor(const FakeVirtualKeyboard& keyboard) : keyboard_(keyboard) {}

    struct Run {
        std::u32string text;
        std::size_t after;  // keyboard.out.size() at the call
    };

    bool ready() const override { return ready_; }
    std::string error() const override { return ready_ ? "" : "the compositor went away"; }
    int fd() const override { return -1; }
    void Dispatch() override {}
    Outcome Type(std::span<const char32_t> text) override {
        ++calls;
        if (answer != Outcome::kTyped) {
            ready_ = false;
            return answer;
        }
        runs.push_back({std::u32string(text.begin(), text.end()), keyboard_.out.size()});
        return Outcome::kTyped;
    }

    bool ready_ = true;
    Outcome answer = Outcome::kTyped;
    int calls = 0;
    std::vector<Run> runs;

  private:
    const FakeVirtualKeyboard& keyboard_;
};

const LayoutNames kUs{"", "", "us", "", ""};

// What the focused application gets: the uinput keys decoded with the
// layout, each text of the compositor where it came among them.
std::u32string Arrived(const FakeVirtualKeyboard& keyboard, const FakeCompositor& compositor) {
    XkbRecorder app(kUs);
    std::u32string text;
    std::size_t done = 0;
    auto feed_to = [&](std::size_t end) {
        app.text.clear();
        for (; done < end; ++done) app.Feed(keyboard.out[done]);
        text += app.text;
    };
    for (const FakeCompositor::Run& run : compositor.runs) {
        feed_to(run.after);
        text += run.text;
    }
    feed_to(keyboard.out.size());
    return text;
}

struct PathCase {
    const char* what;
    std::u32string text;
    UnicodeInput fallback;
    bool compositor_ready;
    std::vector<std::u32string> through_compositor;
    bool ctrl_shift_u;  // some character went as Ctrl+Shift+U
};

TEST(CompositorPathTest, EachTextGoesTheWayItsCharactersNeed) {
    const PathCase cases[] = {
        {"layout keys only", U"Abc 1!", UnicodeInput::kVirtualKeyboard, true, {}, false},
        {"a character the layout lacks takes the whole text",
         U"aéb",
         UnicodeInput::kVirtualKeyboard,
         true,
         {U"aéb"},
         false},
        {"mixed scripts, controls included",
         U"x\tЖ😀\n",
         UnicodeInput::kVirtualKeyboard,
         true,
         {U"x\tЖ😀\n"},
         false},
        {"controls only", U"\t\b\x01", UnicodeInput::kVirtualKeyboard, true, {}, false},
        {"no virtual keyboard: Ctrl+Shift+U",
         U"aéb",
         UnicodeInput::kVirtualKeyboard,
         false,
         {},
         true},
        {"Ctrl+Shift+U chosen", U"aéb", UnicodeInput::kCtrlShiftU, true, {}, true},
        {"skip chosen", U"aéb", UnicodeInput::kSkip, true, {}, false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto layout = Layout::Create(kUs, &error);
        ASSERT_NE(layout, nullptr) << error;
        FakeVirtualKeyboard keyboard;
        VirtualKeys keys(keyboard);
        FakeCompositor compositor(keyboard);
        compositor.ready_ = c.compositor_ready;
        TextTyper typer(*layout, c.fallback, nullptr);
        typer.SetCompositor(&compositor);
        typer.Type(c.text, keys);

        std::vector<std::u32string> through;
        for (const auto& run : compositor.runs) through.push_back(run.text);
        EXPECT_EQ(through, c.through_compositor);
        std::u32string expected = c.text;
        std::erase(expected, U'\x01');
        if (c.fallback == UnicodeInput::kSkip) std::erase(expected, U'é');
        if (c.through_compositor.empty()) {
            for (char32_t& ch : expected) {
                if (ch == U'\n') ch = U'\r';  // the Return key, as the recorder reads it
            }
        }
        EXPECT_TRUE(Arrived(keyboard, compositor) == expected);
        const bool entry = std::any_of(keyboard.out.begin(), keyboard.out.end(),
                                       [](const auto& key) { return key.code == KEY_U; });
        EXPECT_EQ(entry, c.ctrl_shift_u);
    }
}

struct LossCase {
    const char* what;
    CompositorTypist::Outcome answer;
    std::u32string first_arrives;  // of "aéb", when the compositor fails at it
};

// A typist lost before it sent anything leaves the text to Ctrl+Shift+U; one
// lost in the middle of the text is not asked again, and the text is not
// typed twice. Either is said once, and Ctrl+Shift+U types what follows.
TEST(CompositorPathTest, ALostTypistFallsBackAndSaysSoOnce) {
    const LossCase cases[] = {
        {"nothing sent", CompositorTypist::Outcome::kNotSent, U"aéb"},
        {"cut", CompositorTypist::Outcome::kCut, U""},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto layout = Layout::Create(kUs, &error);
        ASSERT_NE(layout, nullptr) << error;
        FakeVirtualKeyboard keyboard;
        VirtualKeys keys(keyboard);
        FakeCompositor compositor(keyboard);
        std::vector<std::string> warnings;
        TextTyper typer(*layout, UnicodeInput::kVirtualKeyboard,
                        [&](const std::string& text) { warnings.push_back(text); });
        typer.SetCompositor(&compositor);
        ASSERT_TRUE(warnings.empty());
        compositor.answer = c.answer;

        typer.Type(std::u32string(U"aéb"), keys);
        EXPECT_TRUE(Arrived(keyboard, compositor) == c.first_arrives);
        const std::size_t before = keyboard.out.size();
        typer.Type(std::u32string(U"ł"), keys);
        XkbRecorder app(kUs);
        app.FeedAll(keyboard.out, before);
        EXPECT_TRUE(app.text == U"ł");

        EXPECT_EQ(compositor.calls, 1);
        EXPECT_EQ(typer.fallback(), UnicodeInput::kCtrlShiftU);
        const auto fell_back = std::count_if(warnings.begin(), warnings.end(), [](const auto& w) {
            return w.find("virtual keyboard cannot type (the compositor went away") !=
                   std::string::npos;
        });
        EXPECT_EQ(fell_back, 1) << ::testing::PrintToString(warnings);
    }
}

TEST(CompositorPathTest, NoTypistAtTheStartIsSaidOnceThere) {
    std::string error;
    auto layout = Layout::Create(kUs, &error);
    ASSERT_NE(layout, nullptr) << error;
    FakeVirtualKeyboard keyboard;
    VirtualKeys keys(keyboard);
    FakeCompositor compositor(keyboard);
    compositor.ready_ = false;
    int warnings = 0;
    TextTyper typer(*layout, UnicodeInput::kVirtualKeyboard, [&](const std::string& text) {
        warnings += text.find("Ctrl+Shift+U") != std::string::npos;
    });
    typer.SetCompositor(&compositor);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(typer.fallback(), UnicodeInput::kCtrlShiftU);
    EXPECT_TRUE(typer.Types(U'é'));  // through Ctrl+Shift+U
    typer.Type(std::u32string(U"é"), keys);
    EXPECT_EQ(compositor.calls, 0);
}

TEST(CompositorPathTest, TypesTellsWhatTheChosenPathCanType) {
    std::string error;
    auto layout = Layout::Create(kUs, &error);
    ASSERT_NE(layout, nullptr) << error;
    FakeVirtualKeyboard keyboard;
    FakeCompositor compositor(keyboard);
    const struct {
        UnicodeInput fallback;
        char32_t character;
        bool types;
    } cases[] = {
        {UnicodeInput::kVirtualKeyboard, U'a', true},
        {UnicodeInput::kVirtualKeyboard, U'😀', true},
        {UnicodeInput::kVirtualKeyboard, U'\t', true},
        {UnicodeInput::kVirtualKeyboard, U'\x01', false},
        {UnicodeInput::kVirtualKeyboard, U'\x85', false},
        {UnicodeInput::kSkip, U'é', false},
        {UnicodeInput::kSkip, U'e', true},
        {UnicodeInput::kAltKeypad, U'é', true},
    };
    for (const auto& c : cases) {
        TextTyper typer(*layout, c.fallback, nullptr);
        typer.SetCompositor(&compositor);
        EXPECT_EQ(typer.Types(c.character), c.types) << static_cast<unsigned>(c.character);
    }
}

// The router with the compositor's typist: a key the user pressed before a
// mapped key goes out on uinput before the text, keys pressed while it is
// typed follow it, in the order pressed, all read in one go.
TEST(CompositorPathTest, TheUsersKeysAroundATextArriveAroundIt) {
    static CharQueue* chars = nullptr;
    static const char32_t* mapped_text = nullptr;
    std::string error;
    auto layout = Layout::Create(kUs, &error);
    ASSERT_NE(layout, nullptr) << error;
    FakeSource source;
    FakeVirtualKeyboard keyboard;
    FakeCompositor compositor(keyboard);
    CharQueue queue;
    chars = &queue;
    mapped_text = U"«Añé»";
    TextTyper typer(*layout, UnicodeInput::kVirtualKeyboard, nullptr);
    typer.SetCompositor(&compositor);
    // F5 (scan 0x3F) types the text; every other key passes.
    auto hook = [](std::int16_t, std::uint16_t, std::uint32_t data) -> std::int32_t {
        if (((data >> 16) & 0xFF) != 0x3F) return 0;
        if (static_cast<std::int32_t>(data) > 0) {
            for (const char32_t* c = mapped_text; *c != 0; ++c) chars->Push(*c);
        }
        return -1;
    };
    KeyRouter router(
        source, keyboard, typer, queue, hook, 0, [] {}, nullptr);
    auto node = source.Add("/dev/input/event3");
    router.Start();
    ASSERT_TRUE(node->grabbed);

    std::int64_t time = 0;
    auto queue_key = [&](std::uint16_t code, std::int32_t value) {
        time += 10;
        node->queue.push_back({EV_KEY, code, value, time});
        node->queue.push_back({EV_SYN, SYN_REPORT, 0, time});
    };
    for (std::uint16_t code : {KEY_X, KEY_F5, KEY_Y, KEY_Z}) {
        queue_key(code, 1);
        queue_key(code, 0);
    }
    router.DevicesReadable();

    ASSERT_EQ(compositor.runs.size(), 1u);
    EXPECT_TRUE(Arrived(keyboard, compositor) == U"x«Añé»yz");
    router.Stop();
}

}  // namespace
}  // namespace zelta::hook::evdev
