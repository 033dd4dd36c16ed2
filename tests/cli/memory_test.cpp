// Every command that reads a whole configuration file holds it in memory at
// most twice, with a few MB for the program itself: peak memory is counted
// (the child's maximum resident set, from wait4), never time.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/cli_runner.h"
#include "tests/support/scratch_folder.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELTA_MEMORY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define ZELTA_MEMORY_SANITIZED 1
#endif
#endif

namespace zelta::testing {
namespace {

// What the program itself takes beside the file: its code, libraries and
// buffers.
constexpr long long kAllowance = 8ll << 20;

// A file of long key lines in many unlisted sections, as a large hand-kept
// file is: about 16 MB.
std::string LongLines() {
    std::string text = "[MAPS]\nWork=\n";
    for (int i = 0; i < 90; ++i) text += "M" + std::to_string(i) + "=\n";
    text += "[Work]\n30_N=alpha\n31_N=beta\n32_N=gamma\n";
    std::string body;
    for (int key = 1; key < 100; ++key) {
        body += std::to_string(key) + "_N=" + std::string(60, 'x') + "\n";
    }
    for (int i = 0; text.size() < (16u << 20); ++i) text += "[M" + std::to_string(i) + "]\n" + body;
    return text;
}

// 50,000 listed sections of two keys: many records beside few bytes.
std::string SmallSections() {
    std::string text = "[MAPS]\nWork=\n";
    for (int i = 0; i < 50000; ++i) text += "S" + std::to_string(i) + "=\n";
    text += "[Work]\n30_N=alpha\n";
    for (int i = 0; i < 50000; ++i) text += "[S" + std::to_string(i) + "]\n30_N=a\n31_N=b\n";
    return text;
}

// One line of 16 MB of zero bytes, ignored whole.
std::string ZeroBytes() {
    return std::string(16u << 20, '\0');
}

// Runs zelta-cli with the arguments, its output thrown away; the child's
// peak resident memory in bytes, or -1 when it could not be run.
long long PeakMemory(const std::vector<std::string>& args) {
    std::string cli = CliPath();
    std::vector<char*> argv{cli.data()};
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(cli.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    return static_cast<long long>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

struct Shape {
    const char* name;
    std::string (*make)();
};

TEST(CliMemory, EveryCommandHoldsTheFileAtMostTwice) {
#ifdef ZELTA_MEMORY_SANITIZED
    GTEST_SKIP() << "a sanitizer's shadow memory and quarantine are no measure of the program's";
#endif
    ScratchFolder scratch;
    const std::string dir = scratch.path().string();
    WriteFile(dir + "/trip.key", "[MAPS]\nTrip=\n[Trip]\n40_N=one\n");
    for (const Shape& shape :
         {Shape{"long lines", LongLines}, Shape{"small sections", SmallSections},
          Shape{"zero bytes", ZeroBytes}}) {
        SCOPED_TRACE(shape.name);
        const std::string file = dir + "/zelta.ini";
        const std::string text = shape.make();
        const long long bound = 2 * static_cast<long long>(text.size()) + kAllowance;
        WriteFile(file, text);
        const std::vector<std::vector<std::string>> commands = {
            {"check", "--ini", file},
            {"export", "--ini", file, "Work", dir + "/out.key", "Work"},
            {"upgrade", "--ini", file},
            {"import", "--ini", file, dir + "/trip.key", "Trip", "Trip2"},
        };
        for (const auto& command : commands) {
            long long peak = PeakMemory(command);
            ASSERT_GT(peak, 0) << command[0] << " did not run";
            EXPECT_LE(peak, bound) << command[0] << ": peak " << (peak >> 10)
                                   << " KiB for a file of " << (text.size() >> 10) << " KiB";
        }
    }
}

}  // namespace
}  // namespace zelta::testing
