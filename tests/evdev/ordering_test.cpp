// The user's own keys against a text at machine speed on the evdev backend:
// the router with the hook library's translation, keys queued by the kernel
// with no gap between them. Keys that come while a text is typed, or while
// a dead key waits for its follow-up key, go out after it in order and do
// not change it; a character whose key the user holds still arrives. Each
// case runs many rounds in a row on the same router and translation state,
// so that a state left behind by one round shows in the next.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hooklib/core/loader.h"
#include "hooklib/core/translate.h"
#include "platform/hook/evdev/key_router.h"
#include "tests/evdev/fake_devices.h"
#include "tests/evdev/xkb_recorder.h"
#include "tests/hooklib/ini_fixture.h"

namespace zelta::hook::evdev {
namespace {

using testing::FakeNode;
using testing::FakeSource;
using testing::FakeVirtualKeyboard;
using testing::XkbRecorder;

constexpr int kRounds = 500;

// 79 small letters and punctuation, which a Shift or Ctrl that goes out
// before the text is done would change.
const std::string kLong =
    "the-quick-brown-fox-jumps-over-the-lazy-dog;the_quick_brown_fox:0123456789,./'";

// Layout keys between characters no layout here has, each typed through a
// Unicode entry whose keys a Shift or Ctrl going out too early would break.
const std::u32string kMissing = U"a\U0001F600b\u65E5\u672C\u8A9Ee\u0301\U0001D11Ez\U0010FFFD!";

// A UTF-8 file: its decimal escape \233 is the same é as in Windows-1252.
const std::string kIni =
    "[MAPS]\nMain=\n+acute=\n"
    "[Main]\n16_N=pk\n31_N=" +
    kLong +
    "\n26_N=+acute,'\n"
    "32_N=a\xF0\x9F\x98\x80"
    "b\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"
    "e\\u{301}\\u{1D11E}z\\u{10FFFD}!\n"
    "[+acute]\n18_N=\\233\n22_N=\\u{1F600}\n"
    "[ZELTA]\nSelected= 1\nEncoding=UTF-8\n";

class EvdevOrdering : public ::testing::Test, public HookPlatform {
  protected:
    EvdevOrdering() { current_ = this; }
    ~EvdevOrdering() override {
        router_.reset();
        ClearMapTable(table_);
        StoreMap(table_, 0, nullptr);
        current_ = nullptr;
    }

    void SetUp() override {
        LoadMaps(table_, ini_.Reader());
        state_.installed = true;
        SelectMap(state_, table_, 1);
        node_ = source_.Add("/dev/input/event3");
        std::string error;
        layout_ = Layout::Create(names_, &error);
        ASSERT_NE(layout_, nullptr) << error;
        typer_ = std::make_unique<TextTyper>(*layout_, UnicodeInput::kCtrlShiftU, nullptr);
        router_ = std::make_unique<KeyRouter>(source_, keyboard_, *typer_, chars_, &Hook, 0,
                                              nullptr, nullptr);
        router_->Start();
        ASSERT_TRUE(node_->grabbed);
    }

    static std::int32_t Hook(std::int16_t code, std::uint16_t virtual_key, std::uint32_t data) {
        EvdevOrdering& self = *current_;
        return TranslateKeystroke(self.state_, self.table_, self, code, virtual_key, data);
    }
    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override { return 0; }
    std::int16_t GetKeyState(std::uint8_t virtual_key) override {
        return router_->KeyState(virtual_key);
    }
    std::uintptr_t GetFocus() override { return 1; }
    void PostChar(std::uintptr_t, char32_t code) override { chars_.Push(code); }
    void PostCapture() override {}
    void Yield() override {}

    // The kernel queues the events of one burst; the router reads them at
    // once, as it would after a wait.
    void Queue(std::uint16_t code, std::int32_t value) {
        if (value == 0)
            node_->held.reset(code);
        else
            node_->held.set(code);
        clock_us_ += 10;
        node_->queue.push_back({EV_KEY, code, value, clock_us_});
        node_->queue.push_back({EV_SYN, SYN_REPORT, 0, clock_us_});
    }
    void Tap(std::uint16_t code) {
        Queue(code, 1);
        Queue(code, 0);
    }

    // Runs kRounds rounds of burst, each read at once, then after (also at
    // once); each round must type exactly expected. Returns the rounds
    // that failed, showing the first.
    int Rounds(const std::function<void()>& burst, const std::function<void()>& after,
               const std::u32string& expected) {
        int failed = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::size_t from = keyboard_.out.size();
            burst();
            router_->DevicesReadable();
            after();
            router_->DevicesReadable();
            XkbRecorder app(names_);
            app.FeedAll(keyboard_.out, from);
            if (app.text == expected) continue;
            if (failed++ == 0) {
                std::string shown;
                char code[16];
                for (char32_t c : app.text) {
                    std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
                    shown += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(code);
                }
                ADD_FAILURE() << "round " << round << ": \"" << shown << "\"";
            }
        }
        return failed;
    }

    inline static EvdevOrdering* current_ = nullptr;
    zelta::testing::MemoryIni ini_{kIni};
    MapTable table_;
    TranslationState state_;
    LayoutNames names_{"", "", "us", "", ""};
    FakeSource source_;
    std::shared_ptr<FakeNode> node_;
    FakeVirtualKeyboard keyboard_;
    CharQueue chars_;
    std::unique_ptr<Layout> layout_;
    std::unique_ptr<TextTyper> typer_;
    std::unique_ptr<KeyRouter> router_;
    std::int64_t clock_us_ = 0;
};

std::u32string Wide(const std::string& ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}

// The same rounds on a layout whose digits need Shift (fr) and on one where
// they do not (us), for texts of characters the layout lacks.
class EvdevOrderingMissing : public EvdevOrdering,
                             public ::testing::WithParamInterface<const char*> {
  protected:
    EvdevOrderingMissing() { names_.layout = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Layouts, EvdevOrderingMissing, ::testing::Values("us", "fr"));

TEST_P(EvdevOrderingMissing, ModifierPressedAtOnceDoesNotChangeTheEntries) {
    for (std::uint16_t modifier : {KEY_LEFTSHIFT, KEY_LEFTCTRL}) {
        SCOPED_TRACE(modifier);
        int failed = Rounds(
            [&] {
                Tap(KEY_D);
                Queue(modifier, 1);
            },
            [&] { Queue(modifier, 0); }, kMissing);
        EXPECT_EQ(failed, 0);
    }
}

TEST_P(EvdevOrderingMissing, KeysPressedAtOnceComeAfterTheEntries) {
    int failed = Rounds(
        [&] {
            Tap(KEY_D);
            Tap(KEY_X);
            Tap(KEY_D);
        },
        [] {}, kMissing + U"x" + kMissing);
    EXPECT_EQ(failed, 0);
}

TEST_P(EvdevOrderingMissing, FollowUpKeyAtOnceTypesACharacterTheLayoutLacks) {
    int failed = Rounds(
        [&] {
            Tap(KEY_LEFTBRACE);
            Tap(KEY_U);
            Tap(KEY_X);
        },
        [] {}, U"\U0001F600x");
    EXPECT_EQ(failed, 0);
}

TEST_F(EvdevOrdering, ModifierPressedAtOnceDoesNotChangeTheText) {
    for (std::uint16_t modifier : {KEY_LEFTSHIFT, KEY_LEFTCTRL}) {
        SCOPED_TRACE(modifier);
        int failed = Rounds(
            [&] {
                Tap(KEY_S);
                Queue(modifier, 1);
            },
            [&] { Queue(modifier, 0); }, Wide(kLong));
        EXPECT_EQ(failed, 0);
    }
}

TEST_F(EvdevOrdering, UnmappedKeyPressedAtOnceComesAfterTheText) {
    int failed = Rounds(
        [&] {
            Tap(KEY_Q);
            Tap(KEY_X);
        },
        [] {}, U"pkx");
    EXPECT_EQ(failed, 0);
}

TEST_F(EvdevOrdering, CharacterOfAHeldKeyStillArrives) {
    int failed = Rounds(
        [&] {
            Queue(KEY_K, 1);
            Tap(KEY_Q);
        },
        [&] { Queue(KEY_K, 0); }, U"kpk");
    EXPECT_EQ(failed, 0);
}

TEST_F(EvdevOrdering, FollowUpKeyAtOnceAfterADeadKeyIsTranslated) {
    int failed = Rounds(
        [&] {
            Tap(KEY_LEFTBRACE);
            Tap(KEY_E);
        },
        [] {}, U"\u00e9");
    EXPECT_EQ(failed, 0);
}

TEST_F(EvdevOrdering, KeyTheFollowUpMapLacksComesAfterTheDefaultText) {
    int failed = Rounds(
        [&] {
            Tap(KEY_LEFTBRACE);
            Tap(KEY_L);
        },
        [] {}, U"'l");
    EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace zelta::hook::evdev
