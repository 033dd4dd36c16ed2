// zelta-cli type without any display: the command line, the text's bytes and
// a keyboard that cannot be reached, each refused with its reason and exit
// code before anything is typed. The typing itself is tested where there is
// a window: tests/wayland (sway, weston) and tests/e2e_x11 (Xvfb).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/cli/type_runner.h"
#include "tests/support/scratch_folder.h"

namespace zelta::testing {
namespace {

// Neither display: nothing here can reach a window by accident.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "MIRLA_UNICODE_INPUT"};

struct RefusedCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string input;
    int exit_code;
    const char* said;
};

TEST(CliType, RefusesWhatCannotBeTypedWithTheReason) {
    ScratchFolder scratch;
    const std::string invalid = scratch.path() / "invalid";
    WriteFile(invalid, "\xF0\x9F\x98");  // cut short
    const RefusedCase cases[] = {
        {"--help", {"--help"}, "", 0, ""},
        {"an unknown option", {"--fast", "x"}, "", 2, "unknown option \"--fast\""},
        {"--keyboard without a name", {"--keyboard"}, "", 2, "--keyboard needs a value"},
        {"an unknown keyboard", {"--keyboard", "sim", "x"}, "", 2, "unknown keyboard \"sim\""},
        {"two texts", {"a", "b"}, "", 2, "one text only"},
        {"a text and a file", {"--file", invalid, "x"}, "", 2, "a TEXT or --file, not both"},
        {"a file that is not there", {"--file", "/nonexistent/t"}, "", 2, "cannot read"},
        {"an empty text", {"--keyboard", "x11", ""}, "", 2, "nothing to type"},
        {"an empty standard input", {"--keyboard", "x11"}, "", 2, "nothing to type"},
        {"invalid UTF-8 on standard input",
         {"--keyboard", "x11"},
         "ok \xC0\xAF",
         2,
         "not UTF-8 at byte 3"},
        {"a file cut inside a character", {"--file", invalid}, "", 2, "not UTF-8 at byte 0"},
        {"no X display", {"--keyboard", "x11", "é"}, "", 2, "DISPLAY is not set"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments{"type"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const TypeRun run = RunZeltaCli(arguments, kNoDisplay, c.input, scratch.path());
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

// No compositor and no uinput: both reasons, and exit 2.
TEST(CliType, WithoutACompositorOrUinputSaysBoth) {
    if (access("/dev/uinput", W_OK) == 0) {
        GTEST_SKIP() << "/dev/uinput is writable here: the command would type into this "
                        "machine's own session";
    }
    ScratchFolder scratch;
    const TypeRun run =
        RunZeltaCli({"type", "--keyboard", "wayland", "é"}, kNoDisplay, "", scratch.path());
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("WAYLAND_DISPLAY is not set"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("/dev/uinput"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zelta::testing
