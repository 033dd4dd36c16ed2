// zelta-cli export of a map onto itself: its key lines are in place already
// and only the map's MAPS line is written. When that write fails, every key
// line still counts as written, and the exit code must say that the write
// failed all the same.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

struct Result {
    int code;
    std::string output;  // standard output and error
};

// Runs zelta-cli through the shell after the shell commands in prefix, with
// its output in a pipe: a size limit set by prefix holds for the files
// zelta-cli writes, not for what it prints.
Result RunWithPrefix(const std::string& prefix, const std::string& arguments) {
    std::string command = prefix + "'" + CliPath() + "' " + arguments + " 2>&1";
    Result result{-1, {}};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A limit of one 512-byte block, far below the file; the signal it raises is
// ignored, so that the write fails instead of the process.
constexpr const char* kSizeLimit = "trap '' XFSZ; ulimit -f 1; ";

// Twenty key lines, so that the file is well beyond the limit.
std::string KeyLines() {
    std::string lines;
    for (int scan = 2; scan < 22; ++scan) {
        lines += std::to_string(scan) + "_N=a\\sreplacement\\stext\\sof\\ssome\\slength\n";
    }
    return lines;
}

TEST(ExportOntoItself, AFailedMapsLineFailsTheCommand) {
    struct Case {
        const char* name;
        std::string maps;  // the MAPS section, which the export rewrites
        const char* as;    // the name given to the copy
    } cases[] = {
        {"MAPS value", "[MAPS]\nWork=1\n", "Work"},
        {"MAPS line twice", "[MAPS]\nWork=\nWork=\n", "Work"},
        {"other letter case", "[MAPS]\nWork=1\n", "WORK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        std::string ini = folder / "zelta.ini";
        const std::string before = c.maps + "[Work]\n" + KeyLines();
        WriteFile(ini, before);
        std::string arguments = "export --ini '" + ini + "' Work '" + ini + "' " + c.as;

        Result failed = RunWithPrefix(kSizeLimit, arguments);
        EXPECT_EQ(failed.code, 2) << failed.output;
        EXPECT_NE(failed.output.find("could not write to " + ini), std::string::npos)
            << failed.output;
        EXPECT_EQ(failed.output.find("copied"), std::string::npos) << failed.output;
        EXPECT_EQ(ReadFile(ini), before);

        // Without the limit the same command writes the MAPS line and succeeds:
        // the failure above was that write's.
        Result done = RunWithPrefix("", arguments);
        EXPECT_EQ(done.code, 0) << done.output;
        EXPECT_NE(done.output.find("20 key lines copied"), std::string::npos) << done.output;
        EXPECT_NE(ReadFile(ini), before);
        EXPECT_EQ(Keys(ini, "MAPS"), std::vector<std::string>{"Work"});
        EXPECT_EQ(Value(ini, "MAPS", "Work"), "");
    }
}

}  // namespace
}  // namespace zelta::testing
