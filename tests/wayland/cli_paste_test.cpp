// zelta-cli type with MIRLA_UNICODE_INPUT=clipboard on a private headless
// sway (the user's German keyboard, our test client focused, which pastes
// through wl_data_device on the paste keystrokes): a text with characters
// the layout lacks is pasted and arrives exactly, and the clipboard as it
// was (every MIME type and byte, or empty) is back afterwards; an owner of
// the clipboard that never answers keeps it, and the text comes through the
// virtual keyboard; on weston, which has no clipboard control, the command
// says so.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/type_runner.h"
#include "tests/editor/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/wayland/private_compositor.h"
#include "tests/wayland/sway_client_suite.h"

namespace zelta::wayland::testing {
namespace {

using zelta::app::testing::ChildProcess;
using zelta::testing::ReadFile;
using zelta::testing::RunZeltaCli;
using zelta::testing::ScratchFolder;
using zelta::testing::TypeRun;
using zelta::testing::WriteFile;

// A MIME type and its bytes.
using Items = std::vector<std::pair<std::string, std::string>>;

// A PNG's first bytes: a NUL, bytes above 127, CR LF among them.
const std::string kPicture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe\0\x01", 20);

std::vector<std::string> On(const PrivateCompositor& compositor, const std::string& paste_keys) {
    std::vector<std::string> environment = {"WAYLAND_DISPLAY=" + compositor.Socket(),
                                            "XDG_RUNTIME_DIR=" + compositor.Folder(), "DISPLAY",
                                            "MIRLA_UNICODE_INPUT=clipboard"};
    environment.push_back(paste_keys.empty() ? "MIRLA_PASTE_KEYS"
                                             : "MIRLA_PASTE_KEYS=" + paste_keys);
    return environment;
}

class SwayCliPasteTest : public SwayClientSuite<SwayCliPasteTest> {
  public:
    static constexpr const char* kLayout = "de";
    static constexpr const char* kAppId = "zelta.test.paste";

  protected:
    // A program owns the clipboard with items (none: the clipboard is
    // emptied, as when its owner ends); silent: it never answers.
    std::unique_ptr<ChildProcess> Own(const Items& items, bool silent = false) {
        const std::string report = (scratch_.path() / "owner").string();
        std::vector<std::string> arguments = {"own", report};
        if (silent) arguments.push_back("--silent");
        int n = 0;
        for (const auto& [type, bytes] : items) {
            const std::string file = (scratch_.path() / ("item" + std::to_string(n++))).string();
            WriteFile(file, bytes);
            arguments.push_back(type);
            arguments.push_back(file);
        }
        WriteFile(report, "");
        auto owner =
            std::make_unique<ChildProcess>(ZELTA_CLIPBOARD_TOOL, arguments, Session(*sway_),
                                           (scratch_.path() / "owner-run").string());
        EXPECT_TRUE(Eventually([&] { return ReadFile(report) == "set\n"; })) << owner->Err();
        if (items.empty()) {
            owner.reset();
            EXPECT_TRUE(Eventually([&] { return Clipboard() == Items{{"empty", ""}}; }));
        }
        return owner;
    }

    std::string OwnerReport() const { return ReadFile(scratch_.path() / "owner"); }

    // The clipboard as a clipboard manager reads it; {"empty", ""} for none.
    Items Clipboard() const {
        ScratchFolder out;
        ChildProcess reader(ZELTA_CLIPBOARD_TOOL, {"read", out.path().string()}, Session(*sway_),
                            (out.path() / "run").string());
        if (reader.Wait() != 0) return {{"unreadable", reader.Err()}};
        const std::string types = ReadFile(out.path() / "types");
        if (types == "empty\n") return {{"empty", ""}};
        Items items;
        std::size_t start = 0;
        for (std::size_t end; (end = types.find('\n', start)) != std::string::npos;
             start = end + 1) {
            items.emplace_back(types.substr(start, end - start),
                               ReadFile(out.path() / std::to_string(items.size())));
        }
        return items;
    }

    TypeRun Type(const std::string& text, const std::string& paste_keys = "") {
        return RunZeltaCli({"type", "--keyboard", "wayland", text}, On(*sway_, paste_keys), "",
                           scratch_.path().string());
    }

    std::string ArrivedSince(std::size_t before, const std::string& expected) {
        Eventually([&] { return Report("text").size() >= before + expected.size(); });
        return Report("text").substr(before);
    }

    ScratchFolder scratch_;
};

TEST_F(SwayCliPasteTest, PastedTextsArriveExactlyAndTheClipboardIsBack) {
    const Items text_and_picture = {{"text/plain;charset=utf-8", "the user's own text"},
                                    {"image/png", kPicture}};
    const struct {
        const char* what;
        std::string text;
        const char* paste_keys;
        Items before;
        int pastes;  // 0: the layout has every character, typed as keys
    } cases[] = {
        {"e acute", "é", "", text_and_picture, 1},
        {"Greek", "Καλημέρα κόσμε", "ctrl+v", text_and_picture, 1},
        {"CJK", "漢字かなカナ한글", "ctrl+v", {{"text/plain", "plain"}}, 1},
        {"an emoji", "😀🎉", "shift+insert", text_and_picture, 1},
        {"a combining sequence", "e\u0301a\u0308", "ctrl+shift+v", text_and_picture, 1},
        {"an empty clipboard stays empty", "łódź", "ctrl+v", {}, 1},
        {"letters the user's layout has go as keys", "Zöä ßü", "ctrl+v", text_and_picture, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(user_->Touch());
        const std::unique_ptr<ChildProcess> owner = Own(c.before);
        const Items expected = c.before.empty() ? Items{{"empty", ""}} : c.before;
        const int pastes = Count(Report("events"), "paste ");
        const std::size_t events = Report("events").size();
        const std::size_t before = Report("text").size();
        const TypeRun run = Type(c.text, c.paste_keys);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(ArrivedSince(before, c.text), c.text);
        EXPECT_EQ(Count(Report("events"), "paste ") - pastes, c.pastes) << Report("events");
        const std::string keys = *c.paste_keys != '\0' ? c.paste_keys : "ctrl+v";
        if (c.pastes > 0) {
            EXPECT_NE(
                Report("events").find("paste " + keys + " text/plain;charset=utf-8\n", events),
                std::string::npos)
                << Report("events").substr(events);
        }
        EXPECT_EQ(Clipboard(), expected);
        if (c.pastes == 0) {
            EXPECT_EQ(OwnerReport(), "set\n") << "the owner lost the clipboard";
        }
    }
}

TEST_F(SwayCliPasteTest, AnOwnerThatNeverAnswersKeepsTheClipboardAndTheTextIsTyped) {
    const std::unique_ptr<ChildProcess> owner =
        Own({{"text/plain;charset=utf-8", "never handed over"}}, /*silent=*/true);
    const int pastes = Count(Report("events"), "paste ");
    const std::size_t before = Report("text").size();
    const TypeRun run = Type("Ελλάδα");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("the text could not be pasted through the clipboard (the program that "
                           "owns the clipboard did not hand it over within 500 ms, so it could "
                           "not be saved); typing through the compositor's virtual keyboard "
                           "instead"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ArrivedSince(before, "Ελλάδα"), "Ελλάδα");
    EXPECT_EQ(Count(Report("events"), "paste "), pastes) << "something was pasted";
    EXPECT_EQ(OwnerReport(), "set\n") << "the owner lost the clipboard";
    EXPECT_TRUE(owner->running());
}

// weston has no clipboard control (nor virtual keyboards): the command says
// so and goes on with a uinput keyboard, which a container has not.
TEST(CliPasteWeston, SaysTheClipboardCannotBeUsed) {
    PrivateCompositor weston(PrivateCompositor::Kind::kWeston);
    ASSERT_TRUE(weston.Running()) << weston.Error();
    if (access("/dev/uinput", W_OK) == 0) {
        GTEST_SKIP() << "/dev/uinput is writable here: the fallback would type into this "
                        "machine's own session";
    }
    ScratchFolder scratch;
    const TypeRun run =
        RunZeltaCli({"type", "--keyboard", "wayland", "é"}, On(weston, ""), "", scratch.path());
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("the clipboard cannot be used to paste (the compositor offers no "
                           "clipboard control (zwlr_data_control_manager_v1))"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("typing through a uinput keyboard instead"), std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace zelta::wayland::testing
