// Runs every case file in cases/: a configuration file, a script for
// zelta-cli simulate with each command's output right after it, optionally
// the lines the file must hold afterwards. Sections of a case file:
//   --- ini       the configuration file
//   --- script    standard input, one command a line; each command is
//                 followed by the lines it prints, each as "> " and the line
//                 exactly ("> " or ">" alone for an empty line). Blank lines
//                 and lines starting with "#" are skipped, as the tool does.
//   --- after     lines that the configuration file holds afterwards
// docs/simulate.md describes the commands and what they print.
#include <gtest/gtest.h>

#include <dirent.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

// One command of a script and what it must print.
struct Step {
    int line;  // in the case file, from 1
    std::string command;
    std::string expected;
};

struct Case {
    std::string ini;
    std::vector<Step> steps;
    std::string after;
    std::vector<std::string> errors;  // lines the runner cannot read
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// An output line of the script section: "> TEXT", or ">" alone for an empty
// line. False when the line is not one.
bool ExpectedLine(const std::string& line, std::string& text) {
    if (line == ">") {
        text.clear();
        return true;
    }
    if (line.rfind("> ", 0) != 0) return false;
    text = line.substr(2);
    return true;
}

void AddScriptLine(Case& c, const std::string& line, int number) {
    std::string text;
    if (ExpectedLine(line, text)) {
        if (c.steps.empty()) {
            c.errors.push_back("line " + std::to_string(number) + ": output before any command");
        } else {
            c.steps.back().expected += text + "\n";
        }
    } else if (!line.empty() && line[0] != '#') {
        c.steps.push_back(Step{number, line, ""});
    }
}

Case ReadCase(const std::string& path) {
    Case c;
    std::string section;
    int number = 0;
    for (const std::string& line : Lines(ReadFile(path))) {
        ++number;
        if (line.rfind("--- ", 0) == 0) {
            section = line.substr(4);
            if (section != "ini" && section != "script" && section != "after")
                c.errors.push_back("line " + std::to_string(number) + ": unknown section");
        } else if (section == "ini") {
            c.ini += line + "\n";
        } else if (section == "script") {
            AddScriptLine(c, line, number);
        } else if (section == "after") {
            c.after += line + "\n";
        }
    }
    return c;
}

// Follows every command, so that the output splits into each command's part:
// STRDECODE of a text without escapes prints it unchanged and changes no
// state of the library.
constexpr char kSeparator[] = "=== end of command ===";

std::string ScriptWithSeparators(const std::vector<Step>& steps) {
    std::string script;
    for (const Step& step : steps)
        script += step.command + "\nstrdecode " + std::string(kSeparator) + "\n";
    return script;
}

// The output before each separator, and last what came after the last one.
std::vector<std::string> SplitAtSeparators(const std::string& out) {
    std::vector<std::string> parts(1);
    for (const std::string& line : Lines(out)) {
        if (line == kSeparator) {
            parts.emplace_back();
        } else {
            parts.back() += line + "\n";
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
    Case c = ReadCase(GetParam());
    EXPECT_EQ(c.errors, std::vector<std::string>{});
    ASSERT_FALSE(c.steps.empty());
    ScratchFolder folder;
    std::string dir = folder.path().string();
    std::string ini = dir + "/zelta.ini";
    WriteFile(ini, c.ini);
    CliResult result = RunCli("simulate --ini '" + ini + "'", ScriptWithSeparators(c.steps), dir);
    EXPECT_EQ(result.exit_code, 0) << ReadFile(dir + "/stderr.txt");
    std::vector<std::string> parts = SplitAtSeparators(result.out);
    ASSERT_EQ(parts.size(), c.steps.size() + 1) << result.out;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        EXPECT_EQ(parts[i], step.expected) << "line " << step.line << ": " << step.command;
    }
    EXPECT_EQ(parts.back(), "") << "printed at the end of input";
    std::string after = ReadFile(ini);
    std::istringstream lines(c.after);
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
    for (const char* bad : {"down 0", "down 128", "down 30x", "up", "down 30 vk=", "select 256",
                            "focus 2", "app", "app a b c", "current 1"}) {
        EXPECT_EQ(
            RunCli("simulate --ini '" + dir + "/z.ini'", std::string(bad) + "\n", dir).exit_code, 2)
            << bad;
    }
}

}  // namespace
}  // namespace zelta::testing
