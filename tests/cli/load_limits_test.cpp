// What check reports when a file reaches one of the limits of loading: a
// list or a value longer than its buffer, more maps than there are numbers,
// a map string that is full; and where a switch leads to a map that is not
// there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"

namespace zelta::testing {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::string Numbered(const char* format, int i) {
    char name[64];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

// [MAPS] with count maps named by format (a printf format of one number).
std::string MapsSection(const char* format, int count) {
    std::vector<std::string> lines{"[MAPS]"};
    for (int i = 1; i <= count; ++i) lines.push_back(Numbered(format, i) + "=");
    return Lines(lines);
}

// 90 names of 17 characters take 1,620 bytes of the 1,616 of the listing.
std::string LongMapList() {
    return MapsSection("Map%014d", 90);
}

std::string OneHundredAndOneMaps() {
    return MapsSection("m%d", 101);
}

// Names that are no key codes fill the key listing (6,528 bytes) without
// filling the map.
std::string LongKeyList() {
    std::vector<std::string> lines{"[MAPS]", "Main=", "[Main]", "30_N=a"};
    for (int i = 1; i <= 500; ++i) lines.push_back(Numbered("k%013d", i) + "=x");
    return Lines(lines);
}

std::string LongValue() {
    return Lines({"[MAPS]", "Main=", "[Main]", "30_N=" + std::string(85, 'v')});
}

std::string EscapesOfCodeZeroAndOne() {
    return Lines({"[MAPS]", "Main=", "[Main]", "30_N=ab\\000cd", "31_N=ab\\001cd"});
}

// 79-byte texts fill the map's 3,267 bytes after 39 keys.
std::string FullMap() {
    std::vector<std::string> lines{"[MAPS]", "Main=", "[Main]"};
    for (int scan = 1; scan <= 45; ++scan)
        lines.push_back(Numbered("%d_N=", scan) + std::string(79, 'w'));
    return Lines(lines);
}

std::string SwitchesToMissingMaps() {
    return Lines({"[MAPS]", "Main=", "[Main]", "30_N=+gone,x", "[Selectors]", "2_CA=absent"});
}

struct LimitCase {
    const char* name;
    std::string (*file)();
    int exit_code;
    std::vector<std::string> reported;  // each found in check's output
};

class CheckLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CheckLimitTest, ReportsTheLimitWithItsLine) {
    const LimitCase& c = GetParam();
    ScratchFolder folder;
    std::string dir = folder.path().string();
    WriteFile(dir + "/zelta.ini", c.file());
    CliResult r = RunCli("check --ini '" + dir + "/zelta.ini'", "", dir);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    for (const std::string& expected : c.reported) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckLimitTest,
    ::testing::Values(
        LimitCase{"MapListCut",
                  LongMapList,
                  1,
                  {"Maps (90):", "   90  Map000000000 ",
                   "[MAPS] Map00000000000090: the map list is too long for its buffer; "
                   "this name is cut"}},
        LimitCase{"OverOneHundredMaps",
                  OneHundredAndOneMaps,
                  1,
                  {"Maps (100):", "  100  m100 ",
                   "line 102 [MAPS] m101: only the first 100 maps are loaded"}},
        LimitCase{"KeyListCut",
                  LongKeyList,
                  1,
                  {"Main             1 key\n",
                   "[Main] k0000000000435: the section's keys are too many for the buffer; "
                   "this key is cut"}},
        LimitCase{"ValueCut",
                  LongValue,
                  1,
                  {"line 4 [Main] 30_N: value longer than 79 characters, cut to 79"}},
        LimitCase{"TextCut",
                  EscapesOfCodeZeroAndOne,
                  1,
                  {"line 4 [Main] 30_N: a digit escape of code 0 or 1 ends the text there",
                   "line 5 [Main] 31_N: a digit escape of code 0 or 1 ends the text there"}},
        LimitCase{"MapFull",
                  FullMap,
                  1,
                  {"Main             39 keys",
                   "line 43 [Main] 40_N: the map is full (3,267 bytes), key dropped",
                   "line 48 [Main] 45_N: the map is full (3,267 bytes), key dropped"}},
        LimitCase{"SwitchToAMissingMap",
                  SwitchesToMissingMaps,
                  0,
                  {"2_CA     -> absent (no such map: switches translation off)",
                   "Main             30_N     -> +gone (no such map: types the whole text)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A name cut by its listing's buffer is not in the file as such; its report
// should point at the line that holds it, with the name as written there.
TEST(CheckLimit, CutNamesAreReportedAtTheirOwnLine) {
    struct Case {
        std::string (*file)();
        const char* expected;
    } cases[] = {
        {LongMapList, "line 91 [MAPS] Map00000000000090: the map list is too long"},
        // 434 names fit whole after 30_N; the 435th is cut.
        {LongKeyList, "line 439 [Main] k0000000000435: the section's keys are too many"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::string dir = folder.path().string();
        WriteFile(dir + "/zelta.ini", c.file());
        CliResult r = RunCli("check --ini '" + dir + "/zelta.ini'", "", dir);
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.expected << "\n" << r.out;
    }
}

}  // namespace
}  // namespace zelta::testing
