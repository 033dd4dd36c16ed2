// Latency of `zelta-cli type --keyboard wayland` on a private headless sway:
// from the start of the command to the last of 79 characters of mixed
// scripts arriving in our test client, beside the same text through wtype.
// Not a test: run by hand (bench_cli_type_latency [rounds]) and read the
// median; each round is a new process, as a script's call is.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/type_runner.h"
#include "tests/editor/child_process.h"
#include "tests/support/scratch_folder.h"
#include "tests/wayland/private_compositor.h"
#include "tests/wayland/user_keyboard.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelta::app::testing::ChildProcess;
using zelta::wayland::testing::PrivateCompositor;
using zelta::wayland::testing::UserKeyboard;

// A missing file counts as empty, so a round may begin before the client has written any text.
std::size_t SizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::size_t>(info.st_size) : 0;
}

// Only the child goes past the first test; its changes to the environment and descriptors do not
// touch the benchmark. The caller must reap the returned process.
pid_t Start(const std::vector<std::string>& command, const PrivateCompositor& sway) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("WAYLAND_DISPLAY", sway.Socket().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", sway.Folder().c_str(), 1);
    // Keeps the tool from reaching an X server of the surrounding session.
    unsetenv("DISPLAY");
    // Input and output go nowhere, while standard error stays open so that a tool's complaint is
    // seen.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    std::vector<char*> argv;
    // The pointers refer to the strings in command, which stay alive until execvp replaces the
    // process.
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which exit would run and flush a second time.
    _exit(127);
}

// Milliseconds from the start of command to the whole text in the client;
// negative when it did not all arrive within ten seconds.
double Round(const std::vector<std::string>& command, const PrivateCompositor& sway,
             UserKeyboard& user, const std::string& text_file, std::size_t bytes) {
    user.Touch();  // the seat's keyboard is the user's again, as between two calls
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The file grows from round to round, so the arrival is judged by its growth, not by its whole
    // size.
    const std::size_t before = SizeOf(text_file);
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(command, sway);
    // Compares byte counts, not content. The poll every 200 microseconds bounds how finely a round
    // is timed.
    while (SizeOf(text_file) < before + bytes && Clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Taken before waitpid, so the time the command needs to exit after its last character is not
    // counted.
    const Clock::time_point end = Clock::now();
    int status = 0;
    waitpid(pid, &status, 0);
    if (SizeOf(text_file) < before + bytes) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// For an even count this is the upper of the two middle values: index 10 of 20.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The checks for an empty list matter because min_element and max_element would then return the
// end, which must not be dereferenced.
void Report(const char* what, const std::vector<double>& times) {
    std::printf("%-48s median %7.1f ms  (min %.1f, max %.1f, %zu rounds)\n", what, Median(times),
                times.empty() ? 0 : *std::min_element(times.begin(), times.end()),
                times.empty() ? 0 : *std::max_element(times.begin(), times.end()), times.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    PrivateCompositor sway(PrivateCompositor::Kind::kSway);
    if (!sway.Running()) {
        std::fprintf(stderr, "no sway: %s\n", sway.Error().c_str());
        return 1;
    }
    UserKeyboard user(sway.Socket(), "us");
    zelta::testing::ScratchFolder report;
    ChildProcess client(ZELTA_WAYLAND_CLIENT,
                        {"--report", report.path().string(), "--app-id", "zelta.bench.type"},
                        {"WAYLAND_DISPLAY=" + sway.Socket(), "XDG_RUNTIME_DIR=" + sway.Folder()},
                        (report.path() / "client").string());
    // Gives the client time to start and open its window before the first round types into it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string text_file = (report.path() / "text").string();
    std::string ascii;
    // Runs through the alphabet and wraps, so the last letter, at index 78, is an a again. One
    // byte each makes 79 bytes.
    for (int i = 0; i < 79; ++i) ascii += static_cast<char>('a' + i % 26);
    std::string emoji;  // U+1F600 to U+1F64E
    // Encodes each character as four bytes of UTF-8: U+1F600 becomes F0 9F 98 80. The text is
    // therefore 316 bytes long, and that is the growth Round waits for.
    for (char32_t c = 0x1F600; c < 0x1F600 + 79; ++c) {
        emoji += static_cast<char>(0xF0 | (c >> 18));
        emoji += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        emoji += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        emoji += static_cast<char>(0x80 | (c & 0x3F));
    }
    const struct {
        const char* name;
        std::string text;
    } texts[] = {{"79 ASCII letters", ascii},
                 {"79 different emoji", emoji},
                 {"79 characters of mixed scripts", zelta::testing::kMixed79}};
    const bool have_wtype = access("/usr/bin/wtype", X_OK) == 0;
    std::printf("headless sway, from the start of the command to the last character:\n");
    for (const auto& t : texts) {
        // Runs all rounds of one tool with the current text and returns their median, or 0 if none
        // succeeded.
        auto measure = [&](const std::vector<std::string>& command, const char* tool) {
            std::vector<double> times;
            for (int i = 0; i < rounds; ++i) {
                const double ms = Round(command, sway, user, text_file, t.text.size());
                // A failed round is reported and left out, so the printed round count can be lower
                // than the one asked for.
                if (ms < 0) {
                    std::fprintf(stderr, "%s: the text did not arrive\n", tool);
                    continue;
                }
                times.push_back(ms);
            }
            Report((std::string(t.name) + ", " + tool).c_str(), times);
            return Median(times);
        };
        double mirla =
            measure({ZELTA_CLI_PATH, "type", "--keyboard", "wayland", t.text}, "zelta-cli type");
        if (!have_wtype) continue;
        double wtype = measure({"wtype", t.text}, "wtype");
        // A median of 0 means no round succeeded, and dividing by it would say nothing. Otherwise
        // 30 ms for wtype against 20 ms prints 1.5; above 1, zelta-cli was the faster.
        if (mirla > 0) std::printf("  wtype / zelta-cli type: %.1f\n", wtype / mirla);
    }
    return 0;
}
