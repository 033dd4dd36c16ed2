// Every command that the usage text offers is built into zelta-cli.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

TEST(Commands, EveryCommandOfTheUsageIsThere) {
    ScratchFolder folder;
    std::string dir = folder.path().string();
    std::string usage = RunCli("--help", "", dir).out;
    for (const char* command :
         {"check", "simulate", "run", "export", "import", "upgrade", "convert"}) {
        EXPECT_NE(usage.find(std::string("  ") + command + " "), std::string::npos) << command;
        // A bad option is refused by the command itself, not as an unknown command.
        CliResult result = RunCli(std::string(command) + " --no-such-option", "", dir);
        EXPECT_EQ(result.exit_code, 2) << command;
        std::string errors = ReadFile(dir + "/stderr.txt");
        EXPECT_EQ(errors.find("unknown command"), std::string::npos) << command << ": " << errors;
    }
}

}  // namespace
}  // namespace zelta::testing
