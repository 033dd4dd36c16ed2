// Every command refuses, without waiting, a file it is given that is not a
// plain file: a folder, a named pipe (a blocking open waits for a writer),
// a device (it reads as an empty file).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

TEST(SpecialFiles, EveryCommandRefusesWhatIsNotAPlainFile) {
    ScratchFolder folder;
    std::string dir = folder.path().string();
    std::string ini = dir + "/zelta.ini";
    std::string maps = dir + "/maps.key";
    WriteFile(ini, "[MAPS]\nWork=\n[Work]\n30_N=a\n");
    WriteFile(maps, "[MAPS]\nGreek=\n[Greek]\n30_N=alpha\n");
    std::string fifo = dir + "/pipe.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Each command with X where the special file goes.
    const char* commands[] = {
        "check --ini X",
        "simulate --ini X",
        "run --keyboard sim --ini X",
        "export --ini X Work out.key",
        "export --ini INI Work X",
        "import --ini INI X Greek",
        "import --ini X MAPS Greek",
        "upgrade --ini X",
    };
    for (const std::string& special :
         {fifo, std::string("/dev/zero"), std::string("/dev/null"), dir}) {
        for (std::string command : commands) {
            command.replace(command.find('X'), 1, "'" + special + "'");
            if (auto at = command.find("INI"); at != std::string::npos) command.replace(at, 3, ini);
            if (auto at = command.find("MAPS"); at != std::string::npos)
                command.replace(at, 4, maps);
            // A command that waits is killed, so that the case fails instead of hanging.
            std::string line = "cd '" + dir + "' && timeout -s KILL 30 '" + CliPath() + "' " +
                               command + " </dev/null >/dev/null 2>'" + dir + "/stderr.txt'";
            int status = std::system(line.c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2)
                << command << ": status " << status;
            std::string errors = ReadFile(dir + "/stderr.txt");
            EXPECT_NE(errors.find(special + ": it is a"), std::string::npos)
                << command << ": " << errors;
        }
    }
    // Nothing was put in place of the pipe or written into the folder.
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
}  // namespace zelta::testing
