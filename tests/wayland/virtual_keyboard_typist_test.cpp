// The virtual-keyboard typist against real compositors: a private headless
// sway (started once for the suite) with the user's German keyboard and our
// test client focused, which records the exact UTF-8 it receives and the
// keymap it holds; weston, which lacks the protocol; and sways of their own
// for the tests that kill or stop the compositor.
#include "platform/hook/wayland/virtual_keyboard_typist.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "common/utf8.h"
#include "tests/support/scratch_folder.h"
#include "tests/wayland/private_compositor.h"
#include "tests/wayland/sway_client_suite.h"

namespace zelta::wayland::testing {
namespace {

using hook::wayland::TypeResult;
using hook::wayland::TypistOptions;
using hook::wayland::TypistState;
using hook::wayland::VirtualKeyboardTypist;

std::string Utf8(const std::u32string& text) {
    std::string bytes;
    for (char32_t code : text) {
        char out[kMaxUtf8Length];
        bytes.append(out, EncodeUtf8(code, out));
    }
    return bytes;
}

TypistOptions On(const std::string& display,
                 std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    TypistOptions options;
    options.display = display;
    options.timeout = timeout;
    return options;
}

// One sway, the user's keyboard and the client for the whole suite.
class SwayTypistTest : public SwayClientSuite<SwayTypistTest> {
  public:
    static constexpr const char* kLayout = "de";
    static constexpr const char* kAppId = "zelta.test.typist";

  protected:
    // Each test says when the user types (UserTyped).
    void SetUp() override { ClientFocused(); }

    // Types text and expects exactly expected in the client, and the user's
    // keymap in the client again afterwards.
    void ExpectTyped(const std::u32string& text, const std::string& expected) {
        UserTyped();
        const std::size_t before = Report("text").size();
        VirtualKeyboardTypist typist(On(sway_->Socket()));
        ASSERT_TRUE(typist.available()) << typist.error();
        ASSERT_EQ(typist.Type(text), TypeResult::kTyped) << typist.error();
        EXPECT_TRUE(Eventually([&] { return Report("text").size() >= before + expected.size(); }));
        EXPECT_EQ(Report("text").substr(before), expected);
        EXPECT_TRUE(Eventually([] { return Report("keymap") == Report("first-keymap"); }))
            << "the client holds another keymap than the user's";
    }
};

std::u32string MixedScripts() {
    return U"Zoë łódź Ελλάδα Кириллица 漢字かなカナ한글 עברית العربية ไทย "
           U"e\u0301 😀🎉 ß€—«» naïve Ωμέγα ĲŒ";
}

TEST_F(SwayTypistTest, EveryScriptArrivesExactly) {
    const struct {
        const char* what;
        std::u32string text;
    } cases[] = {
        {"e acute", U"é"},
        {"l stroke", U"ł"},
        {"Greek", U"Καλημέρα κόσμε"},
        {"Cyrillic", U"Съешь же ещё"},
        {"CJK", U"漢字かなカナ한글"},
        {"emoji", U"😀🎉"},
        {"combining sequence", U"e\u0301a\u0308"},
        {"letters the user's layout has", U"Zöä ßü"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectTyped(c.text, Utf8(c.text));
    }
}

TEST_F(SwayTypistTest, SeventyNineCharactersOfMixedScripts) {
    const std::u32string text = MixedScripts();
    ASSERT_EQ(text.size(), 79u);
    ExpectTyped(text, Utf8(text));
}

TEST_F(SwayTypistTest, MoreCharactersThanSpareKeysChangeTheKeymapBetweenKeys) {
    std::u32string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 400; ++c) text += c;
    const int keymaps = Count(Report("events"), "keymap ");
    ExpectTyped(text, Utf8(text));
    EXPECT_GE(Count(Report("events"), "keymap ") - keymaps, 3);
}

TEST_F(SwayTypistTest, ControlsAreTypedAsKeysAndOthersSkipped) {
    ExpectTyped(U"a\tb\nc\rd\x1b\bz\x01\x7f\x85!", "a\tb\rc\rd\x1b\bz!");
}

TEST_F(SwayTypistTest, NothingToTypeSendsNoKeymap) {
    UserTyped();
    VirtualKeyboardTypist typist(On(sway_->Socket()));
    ASSERT_TRUE(typist.available()) << typist.error();
    const std::size_t start = Report("text").size();
    ASSERT_EQ(typist.Type(U"é"), TypeResult::kTyped);
    // The keys came after the keymap with é, the user's keymap after them.
    ASSERT_TRUE(Eventually([&] { return Report("text").size() > start; }));
    ASSERT_TRUE(Eventually([] { return Report("keymap") == Report("first-keymap"); }));
    const int keymaps = Count(Report("events"), "keymap ");
    const std::size_t before = Report("text").size();
    EXPECT_EQ(typist.Type(U""), TypeResult::kTyped);
    EXPECT_EQ(typist.Type(U"\x01\x02\x85"), TypeResult::kTyped);
    ASSERT_EQ(typist.Type(U"ł"), TypeResult::kTyped);
    ASSERT_TRUE(Eventually([&] { return Report("text").size() > before; }));
    EXPECT_EQ(Report("text").substr(before), "ł");
    // One keymap for the ł, one for the user's back.
    EXPECT_TRUE(Eventually([&] { return Count(Report("events"), "keymap ") - keymaps == 2; }))
        << Report("events");
}

TEST_F(SwayTypistTest, ARefusedKeymapIsAnErrorAndTypesNothing) {
    const std::size_t before = Report("text").size();
    TypistOptions options = On(sway_->Socket());
    options.edit_keymap = [](std::string) { return std::string("xkb_keymap { nonsense"); };
    VirtualKeyboardTypist typist(options);
    ASSERT_TRUE(typist.available()) << typist.error();
    EXPECT_EQ(typist.Type(U"é"), TypeResult::kKeymapRefused);
    EXPECT_EQ(typist.state(), TypistState::kLost);
    EXPECT_FALSE(typist.error().empty());
    EXPECT_EQ(typist.Type(U"é"), TypeResult::kUnavailable);
    // The compositor and the client go on; a new typist types.
    ExpectTyped(U"ł", "ł");
    EXPECT_EQ(Report("text").substr(before), "ł");
}

TEST(WestonTypist, IsNotAvailableWithoutTheProtocol) {
    PrivateCompositor weston(PrivateCompositor::Kind::kWeston);
    ASSERT_TRUE(weston.Running()) << weston.Error();
    VirtualKeyboardTypist typist(On(weston.Socket()));
    EXPECT_EQ(typist.state(), TypistState::kNoVirtualKeyboard);
    EXPECT_FALSE(typist.available());
    EXPECT_NE(typist.error().find("zwp_virtual_keyboard_manager_v1"), std::string::npos);
    EXPECT_EQ(typist.Type(U"é"), TypeResult::kUnavailable);
}

TEST(NoCompositorTypist, SaysSo) {
    zelta::testing::ScopedEnv no_display("WAYLAND_DISPLAY", nullptr);
    for (const char* display : {"", "/nonexistent/wayland-0"}) {
        VirtualKeyboardTypist typist(On(display));
        EXPECT_EQ(typist.state(), TypistState::kNoCompositor) << display;
        EXPECT_FALSE(typist.error().empty());
        EXPECT_EQ(typist.fd(), -1);
        EXPECT_EQ(typist.Type(U"é"), TypeResult::kUnavailable);
    }
}

// A compositor that dies or stops answering in the middle of a run: at the
// first keymap, or when the user's keymap goes back after the keys.
TEST(CompositorGoneTypist, IsAnErrorWithoutAHang) {
    const struct {
        const char* what;
        int signal;
        int at_upload;
    } cases[] = {
        {"killed before the keys", SIGKILL, 1},
        {"killed after the keys", SIGKILL, 2},
        {"stopped before the keys", SIGSTOP, 1},
        {"stopped after the keys", SIGSTOP, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateCompositor sway(PrivateCompositor::Kind::kSway);
        ASSERT_TRUE(sway.Running()) << sway.Error();
        int uploads = 0;
        TypistOptions options = On(sway.Socket(), std::chrono::milliseconds(300));
        options.edit_keymap = [&](std::string text) {
            if (++uploads != c.at_upload) return text;
            if (c.signal == SIGKILL) {
                sway.Kill();
            } else {
                sway.Signal(SIGSTOP);
            }
            return text;
        };
        VirtualKeyboardTypist typist(options);
        ASSERT_TRUE(typist.available()) << typist.error();
        EXPECT_EQ(typist.Type(U"łódź"), TypeResult::kLost);
        EXPECT_EQ(typist.state(), TypistState::kLost);
        EXPECT_FALSE(typist.error().empty());
        EXPECT_EQ(typist.Type(U"é"), TypeResult::kUnavailable);
        EXPECT_FALSE(typist.Dispatch());
    }
}

}  // namespace
}  // namespace zelta::wayland::testing
