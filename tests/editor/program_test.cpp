// The program zelta run as a user runs it: the command line, no display, and
// one copy per user through two real processes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/editor/child_process.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ScratchFolder;
using zelta::testing::Value;
using zelta::testing::WriteFile;

// Runs the built binary in child processes and judges it by exit code, captured output, the
// configuration file and the local socket. Start() gives the editors of one test the same runtime
// folder, so they meet at one socket and a second copy can find the first; a test therefore waits
// for that socket before it starts another. The tests of the command line construct the child
// themselves with their own environment, where a bare name such as DISPLAY stands for a variable
// that is not set.
std::string SourceDir() {
    const char* source_dir = std::getenv("ZELTA_SOURCE_DIR");
    return source_dir != nullptr ? source_dir : ZELTA_SOURCE_DIR_DEFAULT;
}

std::string Program() {
    return BinaryDir() + "/bin/zelta";
}

// Whether something listens on the local socket at path.
bool Connectable(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied into a zeroed struct, so the path ends in a zero byte
    // even when it had to be cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Connecting tells more than looking for the file: a socket file whose owner has died is still
    // there but refuses the connection.
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(runtime_);
        ::chmod(runtime_.c_str(), 0700);
        // Maps are numbered in the order of [MAPS], so Play is 2, the number a copy started with
        // --map Play saves as Selected.
        WriteFile(config_, "[MAPS]\nWork=\nPlay=\n[Selectors]\n59_N=Work\n");
    }

    // An editor on the offscreen platform and the simulated keyboard.
    std::unique_ptr<ChildProcess> Start(const std::string& name,
                                        std::vector<std::string> extra = {}) {
        std::vector<std::string> arguments{"--keyboard", "sim", "--ini", config_};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return std::make_unique<ChildProcess>(
            Program(), arguments,
            std::vector<std::string>{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime_,
                                     "XDG_CONFIG_HOME=" + folder_ / "config"},
            folder_ / name);
    }
    // Looks only for the file, which is enough as long as no killed copy has left one behind.
    bool Listening(ChildProcess& child) {
        return WaitUntil(child, [&] { return std::filesystem::exists(socket_); });
    }

    // Members are initialised in the order of declaration, and the paths below are built from
    // folder_ and runtime_, so both must stay above their users.
    ScratchFolder folder_;
    std::string runtime_ = folder_ / "runtime";
    std::string socket_ = runtime_ + "/zelta/editor.socket";
    std::string config_ = folder_ / "zelta.ini";
};

TEST_F(ProgramTest, WithoutADisplaySaysSoInOneLine) {
    ChildProcess child(Program(), {"--ini", config_},
                       {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, folder_ / "nodisplay");
    EXPECT_EQ(child.Wait(), 1);
    EXPECT_EQ(CountLines(child.Err()), 1) << child.Err();
    EXPECT_NE(child.Err().find("xvfb-run"), std::string::npos) << child.Err();
}

TEST_F(ProgramTest, DisplayThatCannotBeOpenedIsSaidInOneLine) {
    struct Case {
        const char* display;
        const char* platform;  // nullptr: not set
    } cases[] = {{":9999", nullptr}, {":9999", "xcb"}, {"no-such-host-zz:0", nullptr}};
    for (const Case& c : cases) {
        std::vector<std::string> environment{std::string("DISPLAY=") + c.display,
                                             "WAYLAND_DISPLAY"};
        // The platform is named even when the case has none, so that one set for the test run
        // itself cannot decide the outcome.
        environment.push_back(c.platform ? std::string("QT_QPA_PLATFORM=") + c.platform
                                         : std::string("QT_QPA_PLATFORM"));
        ChildProcess child(Program(), {"--keyboard", "sim", "--ini", config_}, environment,
                           folder_ / "baddisplay");
        EXPECT_EQ(child.Wait(), 1) << c.display << child.Err();
        EXPECT_EQ(CountLines(child.Err()), 1) << child.Err();
        // The display has to appear between double quotes, so ":9999" without them would not pass.
        EXPECT_NE(child.Err().find(std::string("\"") + c.display + "\""), std::string::npos)
            << child.Err();
    }
}

TEST(FirstStartFileTest, ShowsTheWindowInItsNormalSize) {
    // scripts/run.sh makes the first configuration file from the example; a
    // window that came up minimized would not be seen on a desktop without a
    // panel.
    const std::string example = SourceDir() + "/examples/zelta.ini";
    ASSERT_TRUE(std::filesystem::exists(example));
    EXPECT_EQ(Value(example, "ZELTA", "ShowWindow"), "1");
}

TEST_F(ProgramTest, AnswersWithoutAWindow) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* printed;
    } cases[] = {
        {{"--help"}, 0, "usage: zelta"},
        {{"--version"}, 0, "zelta (Mirla)"},
        {{"--frobnicate"}, 2, "unknown option"},
        {{"--keyboard", "teletype"}, 2, "unknown keyboard"},
    };
    for (const Case& c : cases) {
        ChildProcess child(Program(), c.arguments, {"DISPLAY", "QT_QPA_PLATFORM"},
                           folder_ / "answer");
        EXPECT_EQ(child.Wait(), c.code) << c.arguments[0];
        // Both streams are searched as one text, so the cases do not fix which of them carries the
        // answer.
        EXPECT_NE((child.Out() + child.Err()).find(c.printed), std::string::npos) << c.arguments[0];
    }
}

TEST_F(ProgramTest, AutostartOnWritesTheLoginEntryAndOffRemovesIt) {
    // Also without a display: it is a command, not a window.
    const std::string entry = folder_ / "config/autostart/io.github.mirla.Mirla.desktop";
    // The configuration home points into the scratch folder, which keeps the login entry away from
    // the real one of whoever runs the tests.
    const std::vector<std::string> environment{"DISPLAY", "WAYLAND_DISPLAY",
                                               "XDG_CONFIG_HOME=" + folder_ / "config"};
    ChildProcess on(Program(), {"--ini", config_, "--autostart", "on"}, environment,
                    folder_ / "on");
    ASSERT_EQ(on.Wait(), 0) << on.Err();
    const std::string text = zelta::testing::ReadFile(entry);
    // The entry is expected to hold the resolved path, so links in the build folder's path are
    // resolved here before comparing.
    const std::string program = std::filesystem::canonical(Program()).string();
    EXPECT_NE(text.find("Exec=" + program + " --ini " + config_ + "\n"), std::string::npos) << text;
    EXPECT_NE(on.Out().find("starts at login"), std::string::npos) << on.Out();

    // The value is joined to the option here and stood apart from it above, which covers both
    // spellings.
    ChildProcess off(Program(), {"--autostart=off"}, environment, folder_ / "off");
    ASSERT_EQ(off.Wait(), 0) << off.Err();
    EXPECT_FALSE(std::filesystem::exists(entry));
}

TEST_F(ProgramTest, SecondStartBringsUpTheFirstAndEnds) {
    auto first = Start("first");
    // Without this wait the two starts would race, and the second might find nobody listening.
    ASSERT_TRUE(Listening(*first)) << first->Err();

    auto second = Start("second", {"--map", "Play"});
    EXPECT_EQ(second->Wait(), 0) << second->Err();
    EXPECT_NE(second->Out().find("already running"), std::string::npos) << second->Out();
    EXPECT_NE(second->Out().find("(normal)"), std::string::npos) << second->Out();
    EXPECT_EQ(Value(config_, "ZELTA", "ShowWindow"), "2");
    EXPECT_TRUE(first->running());

    // Closing the first saves the current map; the second's --map had no say.
    first->Signal(SIGTERM);
    EXPECT_EQ(first->Wait(), 0) << first->Err();
    // The first copy was started without a map, hence 0; had it taken over the second's --map
    // Play, this would be 2.
    EXPECT_EQ(Value(config_, "ZELTA", "Selected"), "0");

    // The next start is a first copy again.
    auto third = Start("third", {"--map", "Play"});
    ASSERT_TRUE(Listening(*third)) << third->Err();
    third->Signal(SIGTERM);
    EXPECT_EQ(third->Wait(), 0);
    EXPECT_EQ(Value(config_, "ZELTA", "Selected"), "2");
}

TEST_F(ProgramTest, CopyThatDiedDoesNotBlockTheNextStart) {
    auto crashed = Start("crashed");
    ASSERT_TRUE(Listening(*crashed)) << crashed->Err();
    // SIGKILL cannot be caught, so the copy gets no chance to remove its socket. Wait() then makes
    // sure the process is gone before the socket is tried.
    crashed->Signal(SIGKILL);
    crashed->Wait();
    ASSERT_TRUE(std::filesystem::exists(socket_)) << "the socket file stays behind";
    ASSERT_FALSE(Connectable(socket_));

    auto next = Start("next");
    // Listening() would be true at once because of the file left behind, so the wait is for a
    // socket that accepts a connection.
    ASSERT_TRUE(WaitUntil(*next, [&] { return Connectable(socket_); })) << next->Err();
    // It answers a later start, so it is the running copy.
    auto later = Start("later");
    EXPECT_EQ(later->Wait(), 0);
    EXPECT_NE(later->Out().find("already running"), std::string::npos) << later->Out();
    next->Signal(SIGTERM);
    EXPECT_EQ(next->Wait(), 0);
}

}  // namespace
}  // namespace zelta::app::testing
