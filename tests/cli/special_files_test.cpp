// Every command refuses, without waiting, a file it is given that is not a
// plain file: a folder, a named pipe (a blocking open waits for a writer),
// a device (it reads as an empty file).
//
// The devices are the test's own, made in its scratch folder with the
// numbers of /dev/null and /dev/zero: should the refusal ever fail, a
// writing command replaces or fills only that copy, never the machine's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/cli/cli_runner.h"
#include "tests/support/device_nodes.h"

namespace zelta::testing {
namespace {

enum class Kind { kPipe, kNullDevice, kZeroDevice, kFolder };

struct SpecialCase {
    const char* name;
    Kind kind;
};

// Makes the special file of the case at path; empty when made, else why not.
std::string MakeSpecial(Kind kind, const std::string& path) {
    switch (kind) {
        case Kind::kPipe:
            return ::mkfifo(path.c_str(), 0600) == 0 ? "" : std::strerror(errno);
        case Kind::kNullDevice:
        case Kind::kZeroDevice: {
            int error = MakeDevice(path, kind == Kind::kNullDevice ? Device::kNull : Device::kZero);
            return error == 0 ? "" : std::string("mknod: ") + std::strerror(error);
        }
        case Kind::kFolder:
            return ::mkdir(path.c_str(), 0700) == 0 ? "" : std::strerror(errno);
    }
    return "unknown kind";
}

// Whether the special file is still what it was made as.
bool StillSpecial(Kind kind, const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    switch (kind) {
        case Kind::kPipe:
            return S_ISFIFO(info.st_mode);
        case Kind::kNullDevice:
            return IsDevice(path, Device::kNull);
        case Kind::kZeroDevice:
            return IsDevice(path, Device::kZero);
        case Kind::kFolder:
            return S_ISDIR(info.st_mode);
    }
    return false;
}

class SpecialFilesTest : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialFilesTest, EveryCommandRefusesWhatIsNotAPlainFile) {
    ScratchFolder folder;
    std::string dir = folder.path().string();
    std::string ini = dir + "/zelta.ini";
    std::string maps = dir + "/maps.key";
    std::string input = dir + "/empty.txt";
    WriteFile(ini, "[MAPS]\nWork=\n[Work]\n30_N=a\n");
    WriteFile(maps, "[MAPS]\nGreek=\n[Greek]\n30_N=alpha\n");
    WriteFile(input, "");
    std::string special = dir + "/special.ini";
    if (std::string why = MakeSpecial(GetParam().kind, special); !why.empty()) {
        ASSERT_TRUE(GetParam().kind == Kind::kNullDevice || GetParam().kind == Kind::kZeroDevice)
            << why;
        GTEST_SKIP() << "no device of the test's own can be made here (" << why << ")";
    }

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
        "convert --to utf-8 --ini X",
    };
    for (std::string command : commands) {
        command.replace(command.find('X'), 1, "'" + special + "'");
        if (auto at = command.find("INI"); at != std::string::npos) command.replace(at, 3, ini);
        if (auto at = command.find("MAPS"); at != std::string::npos) command.replace(at, 4, maps);
        // A command that waits is killed, so that the case fails instead of hanging.
        std::string line = "cd '" + dir + "' && timeout -s KILL 30 '" + CliPath() + "' " + command +
                           " <'" + input + "' >'" + dir + "/stdout.txt' 2>'" + dir + "/stderr.txt'";
        int status = std::system(line.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2)
            << command << ": status " << status;
        std::string errors = ReadFile(dir + "/stderr.txt");
        EXPECT_NE(errors.find(special + ": it is a"), std::string::npos)
            << command << ": " << errors;
        // Nothing was put in its place.
        ASSERT_TRUE(StillSpecial(GetParam().kind, special)) << command << " replaced it";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecialFilesTest,
                         ::testing::Values(SpecialCase{"NamedPipe", Kind::kPipe},
                                           SpecialCase{"NullDevice", Kind::kNullDevice},
                                           SpecialCase{"ZeroDevice", Kind::kZeroDevice},
                                           SpecialCase{"Folder", Kind::kFolder}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelta::testing
