// zelta-cli export, import and upgrade, run as the user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace zelta::config {
namespace {

using testing::Keys;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::Value;
using testing::WriteFile;
using Names = std::vector<std::string>;

// Empty is listed in MAPS but has no section, and Work is also named by a selector, which an
// export must not carry along.
constexpr const char* kConfig =
    "[MAPS]\nWork=\nEmpty=\n[Work]\n30_N=hello\\sworld\nSelector=1\n31_S=bye\n"
    "[Selectors]\n59_N=Work\n";

// The code is -1 when the program did not exit normally, for example when a signal ended it.
struct Result {
    int code;
    std::string output;
};

// Runs zelta-cli through the shell, after the shell commands in prefix.
Result RunCli(const std::string& arguments, const std::string& prefix = "") {
    // The environment variable takes precedence over the build directory compiled in as the
    // default.
    const char* binary_dir = std::getenv("ZELTA_BINARY_DIR");
    // The shell splits this line, so arguments are passed unquoted and a prefix must end in its
    // own separator. Error output is merged into the pipe, so checks on the output see both
    // streams.
    std::string command =
        prefix + std::string(binary_dir != nullptr ? binary_dir : ZELTA_BINARY_DIR_DEFAULT) +
        "/tools/cli/zelta-cli " + arguments + " 2>&1";
    Result result{-1, {}};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    // Called only after the output has been read to its end, so the program is not cut off while
    // still printing. The value is a wait status and has to be decoded before it can be compared
    // with an exit code.
    int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class ExchangeCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(config_, kConfig);
        WriteFile(exchange_, "[MAPS]\nGreek=\nNone=\n[Greek]\n30_N=alpha\nbad=1\n");
    }
    // Ends in a space so that further arguments can be appended directly.
    std::string Ini() const { return "--ini " + config_ + " "; }

    ScratchFolder folder_;
    std::string config_ = folder_ / "zelta.ini";
    std::string exchange_ = folder_ / "maps.key";
    std::string fresh_ = folder_ / "fresh.key";
};

// The table fixes three exit codes: 0 for success, 1 when the named map cannot be used (unknown,
// without lines, or a target name that is reserved or already listed), and 2 for wrong arguments
// or an import file that is absent.
TEST_F(ExchangeCommandTest, ExitCodes) {
    struct Case {
        std::string arguments;
        int code;
    } cases[] = {
        {"export " + Ini() + "Work " + fresh_, 0},
        {"export " + Ini() + "work " + fresh_ + " Other", 0},
        {"export " + Ini() + "Nowhere " + fresh_, 1},
        {"export " + Ini() + "Empty " + fresh_, 1},
        {"export " + Ini() + "Work " + fresh_ + " Selectors", 1},
        {"export " + Ini() + "Work", 2},
        {"export " + Ini() + "Work " + fresh_ + " a b", 2},
        {"export --ini", 2},
        {"export --bogus Work " + fresh_, 2},
        {"import " + Ini() + exchange_ + " Greek Work", 1},
        {"import " + Ini() + exchange_ + " Greek WORK", 1},
        {"import " + Ini() + exchange_ + " Missing", 1},
        {"import " + Ini() + exchange_ + " None", 1},
        {"import " + Ini() + folder_ / "absent.key" + " Greek", 2},
        {"import " + Ini() + exchange_, 2},
        {"upgrade " + Ini() + "extra", 2},
        {"upgrade --help", 0},
    };
    // The cases run in order on the same files, so the second export adds to the file the first
    // one created.
    for (const Case& c : cases) {
        Result result = RunCli(c.arguments);
        EXPECT_EQ(result.code, c.code) << c.arguments << "\n" << result.output;
        EXPECT_FALSE(result.output.empty()) << c.arguments;
    }
    // Refusals leave the configuration file as it was.
    EXPECT_EQ(ReadFile(config_), kConfig);
}

TEST_F(ExchangeCommandTest, ExportThenImportRoundTrips) {
    ASSERT_EQ(RunCli("export " + Ini() + "Work " + fresh_ + " Shared").code, 0);
    EXPECT_EQ(Keys(fresh_, "MAPS"), Names{"Shared"});
    EXPECT_EQ(Keys(fresh_, "Shared"), (Names{"30_N", "31_S"}));
    EXPECT_FALSE(testing::HasSection(fresh_, "Selectors"));

    // The map is stored as "Shared" and asked for as "shared", so import finds names without
    // regard to case. The new name goes to the end of the list.
    ASSERT_EQ(RunCli("import " + Ini() + fresh_ + " shared Back").code, 0);
    EXPECT_EQ(Keys(config_, "MAPS"), (Names{"Work", "Empty", "Back"}));
    EXPECT_EQ(Value(config_, "Back", "30_N"), "hello\\sworld");
}

TEST_F(ExchangeCommandTest, ImportOfOnlyInvalidKeysIsAnEmptyMapAndSaysSo) {
    WriteFile(exchange_, "[MAPS]\nOdd=\n[Odd]\nSelector=1\n");
    Result result = RunCli("import " + Ini() + exchange_ + " Odd");
    // Code 1 does not mean an unchanged file here: the map is added to the list although no key
    // line was valid.
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.output.find("empty map"), std::string::npos) << result.output;
    EXPECT_EQ(Keys(config_, "MAPS"), (Names{"Work", "Empty", "Odd"}));
}

TEST_F(ExchangeCommandTest, ExportIntoAnUnwritablePlaceFails) {
    WriteFile(folder_ / "plain", "");
    Result result = RunCli("export " + Ini() + "Work " + folder_ / "plain/x.key");
    EXPECT_EQ(result.code, 2) << result.output;
    EXPECT_NE(result.output.find("could not write"), std::string::npos) << result.output;
}

// A disk that fills up during the copy: the map entry would still fit, its
// key lines would not. The command must not claim to have copied them.
TEST_F(ExchangeCommandTest, CopyWhoseKeyLinesCannotBeWrittenFails) {
    std::string config = "[MAPS]\nBig=\n[Big]\n";
    // Scans 2 to 89 give the 88 lines named in the message below. They come to 3,512 bytes, far
    // above the limit, while "[MAPS]" and "Big=" need only 12.
    for (int scan = 2; scan < 90; ++scan) {
        config += std::to_string(scan) + "_N=a\\sfairly\\slong\\sreplacement\\stext\n";
    }
    WriteFile(config_, config);
    // A size limit of 1,024 bytes; the signal it raises is ignored, so that
    // the write fails instead of the process.
    Result result = RunCli("export " + Ini() + "Big " + fresh_, "trap '' XFSZ; ulimit -f 2; ");
    EXPECT_EQ(result.code, 2) << result.output;
    EXPECT_NE(result.output.find("88 of 88 key lines not written to " + fresh_), std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("copied"), std::string::npos) << result.output;
    EXPECT_TRUE(Keys(fresh_, "Big").empty());
}

TEST_F(ExchangeCommandTest, UpgradeConvertsOnce) {
    // Two is listed without having a section, and still has to appear in the converted list.
    WriteFile(config_, "[ZELTA]\nMAPS=One,Two\n[<off>]\n[One]\nSelector=2\n");
    EXPECT_EQ(RunCli("upgrade " + Ini()).code, 0);
    EXPECT_EQ(Keys(config_, "MAPS"), (Names{"One", "Two"}));
    std::string converted = ReadFile(config_);
    // Having nothing to convert counts as success, and the file stays the same to the byte.
    Result again = RunCli("upgrade " + Ini());
    EXPECT_EQ(again.code, 0);
    EXPECT_NE(again.output.find("nothing to do"), std::string::npos) << again.output;
    EXPECT_EQ(ReadFile(config_), converted);
}

}  // namespace
}  // namespace zelta::config
