// Runs every case file in cases/: a configuration file, a script for
// zelta-cli simulate and the output it must print, optionally the lines the
// file must hold afterwards. Sections of a case file:
//   --- ini       the configuration file
//   --- script    standard input
//   --- output    standard output, exactly
//   --- after     lines that the configuration file holds afterwards
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

std::map<std::string, std::string> ReadCase(const std::string& path) {
    std::map<std::string, std::string> parts;
    std::string text = ReadFile(path);
    std::string current;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("--- ", 0) == 0) {
            current = line.substr(4);
            parts[current];
        } else if (!current.empty()) {
            parts[current] += line + "\n";
        }
    }
    return parts;
}

std::vector<std::string> CaseFiles() {
    std::string dir = SourceDir() + "/tests/cli/cases";
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".sim")
                files.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    return files;
}

class SimulateCase : public ::testing::TestWithParam<std::string> {};

TEST_P(SimulateCase, PrintsWhatTheHookDid) {
    auto parts = ReadCase(GetParam());
    ScratchFolder folder;
    std::string dir = folder.path().string();
    std::string ini = dir + "/zelta.ini";
    WriteFile(ini, parts["ini"]);
    CliResult result = RunCli("simulate --ini '" + ini + "'", parts["script"], dir);
    EXPECT_EQ(result.exit_code, 0) << ReadFile(dir + "/stderr.txt");
    EXPECT_EQ(result.out, parts["output"]);
    std::string after = ReadFile(ini);
    std::istringstream lines(parts["after"]);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(after.find(line + "\n"), std::string::npos) << "missing line: " << line << "\n"
                                                              << after;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SimulateCase, ::testing::ValuesIn(CaseFiles()),
                         [](const auto& info) {
                             std::string name = info.param.substr(info.param.rfind('/') + 1);
                             name = name.substr(0, name.size() - 4);
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(Simulate, UnreadableLineNamesItsNumberAndExits2) {
    ScratchFolder folder;
    std::string dir = folder.path().string();
    CliResult result =
        RunCli("simulate --ini '" + dir + "/z.ini'", "# comment\n\ncount\nbogus 1\n", dir);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "0\n");
    EXPECT_NE(ReadFile(dir + "/stderr.txt").find("line 4"), std::string::npos);
    for (const char* bad :
         {"down 0", "down 128", "down 30x", "up", "down 30 vk=", "select 256", "focus 2"}) {
        EXPECT_EQ(
            RunCli("simulate --ini '" + dir + "/z.ini'", std::string(bad) + "\n", dir).exit_code, 2)
            << bad;
    }
}

}  // namespace
}  // namespace zelta::testing
