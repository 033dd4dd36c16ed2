// Runs `zelta-cli type` for the tests that type into a window (tests/wayland,
// tests/e2e_x11): its arguments, environment and standard input of the
// test's choice, its exit code and standard error back, and the texts every
// keyboard must type exactly.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/support/scratch_folder.h"

namespace zelta::testing {

struct TypeRun {
    int exit_code = -1;  // -1 after a signal, -2 when it hung and was killed
    std::string err;
};

// Runs zelta-cli with arguments, the environment entries "NAME=value" set
// and "NAME" removed, input on standard input. Kills it after a minute (a
// hang, not a speed).
inline TypeRun RunZeltaCli(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment, const std::string& input,
                           const std::string& dir) {
    const std::string in_path = dir + "/type-stdin";
    const std::string err_path = dir + "/type-stderr";
    WriteFile(in_path, input);
    const std::string program = CliPath();
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& entry : environment) {
            const auto equals = entry.find('=');
            if (equals == std::string::npos) {
                unsetenv(entry.c_str());
            } else {
                setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
            }
        }
        const int in = open(in_path.c_str(), O_RDONLY);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(null, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    TypeRun run;
    int status = 0;
    for (int i = 0; i < 6000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.err = ReadFile(err_path);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    run.exit_code = -2;
    run.err = ReadFile(err_path);
    return run;
}

struct TypeCase {
    const char* what;
    std::string text;  // UTF-8
};

// 79 characters of many scripts, a combining sequence and emoji among them.
inline const std::string kMixed79 =
    "Zoë łódź Ελλάδα Кириллица 漢字かなカナ한글 עברית العربية ไทย "
    "e\u0301 😀🎉 ß€—«» naïve Ωμέγα ĲŒ";

inline const std::vector<TypeCase>& TypeCases() {
    static const std::vector<TypeCase> cases = {
        {"e acute", "é"},
        {"l stroke", "ł"},
        {"Greek", "Καλημέρα κόσμε"},
        {"Cyrillic", "Съешь же ещё"},
        {"CJK", "漢字かなカナ한글"},
        {"emoji", "😀"},
        {"combining sequence", "e\u0301a\u0308"},
        {"79 characters of mixed scripts", kMixed79},
    };
    return cases;
}

}  // namespace zelta::testing
