// Capture mode on the evdev backend: the backend hands every key of the
// grabbed keyboards to the hook, which in capture mode reports each key-down
// to the editor and swallows the key, so that it reaches no program.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hooklib/core/translate.h"
#include "platform/hook/evdev/key_router.h"
#include "tests/evdev/fake_devices.h"

namespace zelta::hook::evdev {
namespace {

using testing::FakeNode;
using testing::FakeSource;
using testing::FakeVirtualKeyboard;

// The translation of the hook library, on the router's key states.
class CaptureTest : public ::testing::Test, public HookPlatform {
  protected:
    CaptureTest() { current_ = this; }
    ~CaptureTest() override {
        router_.reset();
        current_ = nullptr;
    }

    void Make() {
        std::string error;
        layout_ = Layout::Create({"", "", "us", "", ""}, &error);
        ASSERT_NE(layout_, nullptr) << error;
        typer_ = std::make_unique<TextTyper>(*layout_, UnicodeInput::kCtrlShiftU, nullptr);
        router_ = std::make_unique<KeyRouter>(source_, keyboard_, *typer_, chars_, &Hook, 0,
                                              nullptr, nullptr);
        router_->Start();
    }
    static std::int32_t Hook(std::int16_t code, std::uint16_t virtual_key, std::uint32_t data) {
        CaptureTest& self = *current_;
        return TranslateKeystroke(self.state_, self.table_, self, code, virtual_key, data);
    }

    std::int32_t CallNext(std::int16_t, std::uint16_t, std::uint32_t) override { return 0; }
    std::int16_t GetKeyState(std::uint8_t virtual_key) override {
        return router_->KeyState(virtual_key);
    }
    std::uintptr_t GetFocus() override { return 1; }
    void PostChar(std::uintptr_t, char32_t code) override { chars_.Push(code); }
    void PostCapture() override {
        captures_.push_back(state_.captured_modifiers * 256 + state_.captured_scan);
    }
    void Yield() override {}

    // The kernel reports a key event of the device, stamped with the time.
    void Key(const std::shared_ptr<FakeNode>& node, std::uint16_t code, std::int32_t value) {
        if (value == 0)
            node->held.reset(code);
        else
            node->held.set(code);
        clock_us_ += 1000;
        node->queue.push_back({EV_KEY, code, value, clock_us_});
        node->queue.push_back({EV_SYN, SYN_REPORT, 0, clock_us_});
        router_->DevicesReadable();
    }
    void Tap(const std::shared_ptr<FakeNode>& node, std::uint16_t code) {
        Key(node, code, 1);
        Key(node, code, 0);
    }
    // Keys pressed on the virtual keyboard, in order (releases left out).
    std::vector<std::uint16_t> Pressed() const {
        std::vector<std::uint16_t> pressed;
        for (const auto& out : keyboard_.out) {
            if (out.value != 0) pressed.push_back(out.code);
        }
        return pressed;
    }

    inline static CaptureTest* current_ = nullptr;
    FakeSource source_;
    FakeVirtualKeyboard keyboard_;
    CharQueue chars_;
    std::unique_ptr<Layout> layout_;
    std::unique_ptr<TextTyper> typer_;
    std::unique_ptr<KeyRouter> router_;
    TranslationState state_;
    MapTable table_;
    std::vector<unsigned> captures_;  // GETSCAN at each notification
    std::int64_t clock_us_ = 0;
};

TEST_F(CaptureTest, EveryKeyIsReportedAndNoneGoesOut) {
    auto node = source_.Add("/dev/input/event3");
    Make();
    ASSERT_TRUE(node->grabbed);
    state_.capture = true;
    state_.silent = true;  // the editor is active: capture wins
    struct Case {
        std::vector<std::uint16_t> held;
        std::uint16_t key;
        unsigned captured;  // modifier bits * 256 + scan byte
    } cases[] = {
        {{}, KEY_A, 8 * 256 + 30},
        {{KEY_LEFTSHIFT}, KEY_T, 9 * 256 + 20},
        {{KEY_RIGHTCTRL, KEY_LEFTALT}, KEY_UP, 14 * 256 + 200},
        {{}, KEY_TAB, 8 * 256 + 15},
        {{}, KEY_CAPSLOCK, 8 * 256 + 58},
    };
    for (const Case& c : cases) {
        captures_.clear();
        keyboard_.out.clear();
        for (std::uint16_t held : c.held) Key(node, held, 1);
        Tap(node, c.key);
        for (std::uint16_t held : c.held) Key(node, held, 0);
        ASSERT_EQ(captures_.size(), 1u) << c.key;
        EXPECT_EQ(captures_[0], c.captured) << c.key;
        EXPECT_EQ(Pressed(), c.held) << "only the modifiers went out, key " << c.key;
    }
    // Capture off: keys go out again.
    state_.capture = false;
    state_.silent = false;
    keyboard_.out.clear();
    Tap(node, KEY_A);
    EXPECT_EQ(Pressed(), (std::vector<std::uint16_t>{KEY_A}));
}

TEST_F(CaptureTest, CapsLockOnGivesTheShiftBit) {
    auto node = source_.Add("/dev/input/event3");
    Make();
    Tap(node, KEY_CAPSLOCK);  // before capture mode: the system's Caps Lock goes on
    ASSERT_EQ(router_->KeyState(0x14) & 1, 1);
    state_.capture = true;
    Tap(node, KEY_A);
    ASSERT_EQ(captures_.size(), 1u);
    EXPECT_EQ(captures_[0], 9u * 256 + 30);
}

}  // namespace
}  // namespace zelta::hook::evdev
