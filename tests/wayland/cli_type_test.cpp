// zelta-cli type under Wayland: on a private headless sway (the user's
// German keyboard, our test client focused) every text arrives exactly and
// the client holds the user's keymap again afterwards; bad input is refused
// without typing; a compositor that goes away ends the command with an
// error, not a hang; on weston, which has no virtual keyboards, the command
// says so and falls back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/type_runner.h"
#include "tests/editor/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/wayland/private_compositor.h"
#include "tests/wayland/sway_client_suite.h"
#include "tests/wayland/user_keyboard.h"

namespace zelta::wayland::testing {
namespace {

using zelta::app::testing::ChildProcess;
using zelta::testing::ReadFile;
using zelta::testing::RunZeltaCli;
using zelta::testing::TypeRun;

std::vector<std::string> On(const PrivateCompositor& compositor) {
    return {"WAYLAND_DISPLAY=" + compositor.Socket(), "XDG_RUNTIME_DIR=" + compositor.Folder(),
            "DISPLAY", "MIRLA_UNICODE_INPUT"};
}

class SwayCliTypeTest : public SwayClientSuite<SwayCliTypeTest> {
  public:
    static constexpr const char* kLayout = "de";
    static constexpr const char* kAppId = "zelta.test.type";

  protected:
    TypeRun Type(std::vector<std::string> arguments, const std::string& input = "") {
        arguments.insert(arguments.begin(), "type");
        return RunZeltaCli(arguments, On(*sway_), input, scratch_.path().string());
    }

    // What arrived in the client since before, once expected has (or ten
    // seconds went by).
    std::string ArrivedSince(std::size_t before, const std::string& expected) {
        Eventually([&] { return Report("text").size() >= before + expected.size(); });
        return Report("text").substr(before);
    }

    // The client's text does not change: a marker typed after it comes
    // right after what was there.
    void ExpectNothingTyped(std::size_t before) {
        ASSERT_EQ(Type({"--keyboard", "wayland", "#"}).exit_code, 0);
        EXPECT_EQ(ArrivedSince(before, "#"), "#");
    }

    zelta::testing::ScratchFolder scratch_;
};

TEST_F(SwayCliTypeTest, EveryTextArrivesExactlyAndTheKeymapIsTheUsersAgain) {
    for (const auto& c : zelta::testing::TypeCases()) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(user_->Touch());
        const std::size_t before = Report("text").size();
        const TypeRun run = Type({"--keyboard", "wayland", c.text});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ArrivedSince(before, c.text), c.text);
        EXPECT_TRUE(Eventually([] { return Report("keymap") == Report("first-keymap"); }))
            << "the client holds another keymap than the user's";
    }
}

TEST_F(SwayCliTypeTest, StandardInputAndAFileAndTheDefaultKeyboard) {
    const std::string file = scratch_.path() / "text";
    zelta::testing::WriteFile(file, "Ελλάδα\n");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string input;
        std::string arrives;
    } cases[] = {
        {"standard input", {"--keyboard", "wayland"}, "łódź\n", "łódź\r"},
        {"a file", {"--keyboard", "wayland", "--file", file}, "", "Ελλάδα\r"},
        {"the default under Wayland", {"Кириллица"}, "", "Кириллица"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = Report("text").size();
        const TypeRun run = Type(c.arguments, c.input);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(ArrivedSince(before, c.arrives), c.arrives);
    }
}

TEST_F(SwayCliTypeTest, BadInputIsRefusedWithTheReason) {
    const std::string invalid = scratch_.path() / "invalid";
    zelta::testing::WriteFile(invalid, "ab\xC3(cd");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exit_code;
        const char* said;
        std::string arrives;  // then "#"
    } cases[] = {
        {"an empty text", {"--keyboard", "wayland", ""}, 2, "nothing to type", ""},
        {"control characters only",
         {"--keyboard", "wayland", "\x01\x02\x7f"},
         2,
         "nothing could be typed: U+0001, U+0002, U+007F",
         ""},
        {"invalid UTF-8", {"--keyboard", "wayland", "--file", invalid}, 2, "at byte 2", ""},
        {"some controls among letters",
         {"--keyboard", "wayland",
          "a\x01\x1b"
          "b"},
         1,
         "not typed: U+0001",
         "a\x1b"
         "b"},
        {"an unknown keyboard", {"--keyboard", "sim", "x"}, 2, "unknown keyboard", ""},
        {"a text and a file", {"--file", invalid, "x"}, 2, "not both", ""},
        {"a file that is not there", {"--file", "/nonexistent/text"}, 2, "cannot read", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = Report("text").size();
        const TypeRun run = Type(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        ASSERT_EQ(Type({"--keyboard", "wayland", "#"}).exit_code, 0);
        EXPECT_EQ(ArrivedSince(before, c.arrives + "#"), c.arrives + "#");
    }
}

// The compositor dies or stops answering while a long text is typed: the
// command ends with exit 2 and says what happened.
TEST(CliTypeCompositorGone, IsAnErrorWithoutAHang) {
    std::string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 6000; ++c) {
        char out[4] = {static_cast<char>(0xE0 | (c >> 12)),
                       static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (c & 0x3F)), 0};
        text += out;
    }
    for (int signal : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(signal == SIGKILL ? "killed" : "stopped");
        PrivateCompositor sway(PrivateCompositor::Kind::kSway);
        ASSERT_TRUE(sway.Running()) << sway.Error();
        UserKeyboard user(sway.Socket(), "us");  // the seat has a keyboard: the client the focus
        ASSERT_TRUE(user.Error().empty()) << user.Error();
        zelta::testing::ScratchFolder report;
        const std::unique_ptr<ChildProcess> client =
            StartClient(sway, report, SwayCliTypeTest::kAppId);
        ASSERT_TRUE(Eventually([&] { return Count(ReadFile(report.path() / "events"), "enter"); }));
        zelta::testing::ScratchFolder scratch;
        std::thread stopper([&] {
            // Once the text has begun to arrive.
            Eventually([&] { return !ReadFile(report.path() / "text").empty(); });
            if (signal == SIGKILL) {
                sway.Kill();
            } else {
                sway.Signal(SIGSTOP);
            }
        });
        const TypeRun run = RunZeltaCli({"type", "--keyboard", "wayland", text}, On(sway), "",
                                        scratch.path().string());
        stopper.join();
        EXPECT_EQ(run.exit_code, 2) << run.err;
        EXPECT_NE(run.err.find("the compositor was lost while typing"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("the text may be cut"), std::string::npos) << run.err;
        if (signal == SIGSTOP) sway.Signal(SIGCONT);
    }
}

// weston has no virtual keyboards: the command says so and goes on with a
// uinput keyboard, which a container has not (there it fails, exit 2).
TEST(CliTypeWeston, FallsBackToUinputAndSaysSo) {
    PrivateCompositor weston(PrivateCompositor::Kind::kWeston);
    ASSERT_TRUE(weston.Running()) << weston.Error();
    if (access("/dev/uinput", W_OK) == 0) {
        GTEST_SKIP() << "/dev/uinput is writable here: the fallback would type into this "
                        "machine's own session";
    }
    zelta::testing::ScratchFolder scratch;
    const TypeRun run =
        RunZeltaCli({"type", "--keyboard", "wayland", "é"}, On(weston), "", scratch.path());
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("the compositor's virtual keyboard cannot type (the compositor offers "
                           "no virtual keyboards (zwp_virtual_keyboard_manager_v1)); typing "
                           "through a uinput keyboard instead"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("/dev/uinput"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zelta::wayland::testing
