// Runs zelta-cli with its input and output in a scratch folder.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/scratch_folder.h"

namespace zelta::testing {

// Holds standard output only; the error output stays in stderr.txt in the folder given to RunCli.
struct CliResult {
    int exit_code;
    std::string out;
};

// The environment variable, when set, wins over the default compiled in.
inline std::string SourceDir() {
    const char* dir = std::getenv("ZELTA_SOURCE_DIR");
    return dir != nullptr ? dir : ZELTA_SOURCE_DIR_DEFAULT;
}

inline std::string CliPath() {
    const char* dir = std::getenv("ZELTA_BINARY_DIR");
    return std::string(dir != nullptr ? dir : ZELTA_BINARY_DIR_DEFAULT) + "/tools/cli/zelta-cli";
}

// Runs "zelta-cli ARGS < input" and collects standard output.
inline CliResult RunCli(const std::string& args, const std::string& input, const std::string& dir) {
    // Fixed names: a second run in the same folder overwrites the files of the first, so read
    // stderr.txt before running again.
    std::string in_path = dir + "/stdin.txt";
    std::string out_path = dir + "/stdout.txt";
    WriteFile(in_path, input);
    std::string command = "'" + CliPath() + "' " + args + " < '" + in_path + "' > '" + out_path +
                          "' 2>'" + dir + "/stderr.txt'";
    int status = std::system(command.c_str());
    // std::system gives a wait status, not an exit code; -1 stands for a shell that did not exit
    // normally.
    return CliResult{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out_path)};
}

}  // namespace zelta::testing
