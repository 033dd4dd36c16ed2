/*
 * Runs the map copy between real files in a scratch folder and reads the result back from disk.
 * The fixture writes a source configuration and counts the calls to the write failure reporter, so
 * a test can check the returned count, the file contents and the reported failures together.
 * CopyMapSection returns the number of valid key lines even when writing fails;
 * CopyMapSectionChecked returns the written count beside it. One test compares the target byte for
 * byte with the same change made through single profile writes, and the last one checks SameFile
 * by itself.
 */
#include "config/copy_map_section.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "config/write_failure.h"
#include "platform/profile/profile.h"
#include "tests/support/scratch_folder.h"

namespace zelta::config {
namespace {

using testing::HasSection;
using testing::Keys;
using testing::ReadFile;
using testing::ScratchFolder;
using testing::Value;
using testing::WriteFile;
using Names = std::vector<std::string>;

// Work mixes two key names that count as valid, 30_N and 31_S, with Selector, which does not.
// Legacy has only lines that are not copied, and Empty has a header without lines, so the three
// sections give counts of 2, 0 and 0 by different routes.
constexpr const char* kSource =
    "[MAPS]\nWork=\nEmpty=\nLegacy=\n"
    "[Work]\n30_N=hello\\sworld\nSelector=2\n31_S=bye\n"
    "[Empty]\n"
    "[Legacy]\nSelector=1\nnonsense=x\n";

class CopyMapSectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(source_, kSource);
        // The reporter captures this fixture, so TearDown has to put the previous one back before
        // the fixture is destroyed.
        previous_ = SetWriteFailureReporter([this](const char*) { ++failures_; });
    }
    void TearDown() override { SetWriteFailureReporter(previous_); }

    // Declared first because the paths below are built from it during member initialization.
    ScratchFolder folder_;
    std::string source_ = folder_ / "zelta.ini";
    std::string target_ = folder_ / "export.key";
    WriteFailureReporter previous_;
    int failures_ = 0;
};

TEST_F(CopyMapSectionTest, CopiesOnlyValidKeyLinesAndListsTheMap) {
    EXPECT_EQ(CopyMapSection(source_.c_str(), "Work", target_.c_str(), "Mine"), 2);
    EXPECT_EQ(Keys(target_, "MAPS"), Names{"Mine"});
    EXPECT_EQ(Keys(target_, "Mine"), (Names{"30_N", "31_S"}));
    // Values stay in stored form.
    EXPECT_EQ(Value(target_, "Mine", "30_N"), "hello\\sworld");
    EXPECT_FALSE(HasSection(target_, "Selectors"));
    EXPECT_EQ(failures_, 0);
}

// A count of 0 here means the target was not touched: a missing section and one without lines both
// leave the old map in place. Contrast the next test, which also returns 0 but replaces the map.
TEST_F(CopyMapSectionTest, SectionWithoutKeysChangesNeitherFile) {
    WriteFile(target_, "[MAPS]\nOld=\n[Old]\n30_N=x\n");
    for (const char* section : {"Empty", "Missing"}) {
        EXPECT_EQ(CopyMapSection(source_.c_str(), section, target_.c_str(), "Old"), 0) << section;
    }
    EXPECT_EQ(ReadFile(source_), kSource);
    EXPECT_EQ(ReadFile(target_), "[MAPS]\nOld=\n[Old]\n30_N=x\n");
}

// The source section has lines, only none with a valid key, so the copy goes ahead: the old 30_N
// is removed and the map stays listed with nothing in it.
TEST_F(CopyMapSectionTest, OnlyInvalidKeysLeaveAnEmptyListedMap) {
    WriteFile(target_, "[MAPS]\nOld=\n[Old]\n30_N=x\n");
    EXPECT_EQ(CopyMapSection(source_.c_str(), "Legacy", target_.c_str(), "Old"), 0);
    EXPECT_EQ(Keys(target_, "MAPS"), Names{"Old"});
    EXPECT_TRUE(Keys(target_, "Old").empty());
}

// The target name matches an existing section without regard to case. "mine" replaces [Mine], the
// list keeps its old spelling and position, and 44_C goes because the old lines are dropped rather
// than merged.
TEST_F(CopyMapSectionTest, ReplacesATargetSectionWholeAndKeepsOtherMaps) {
    WriteFile(target_, "[MAPS]\nOther=\nMine=\n[Other]\n2_N=1\n[Mine]\n30_N=old\n44_C=only-old\n");
    EXPECT_EQ(CopyMapSection(source_.c_str(), "Work", target_.c_str(), "mine"), 2);
    EXPECT_EQ(Keys(target_, "MAPS"), (Names{"Other", "Mine"}));
    EXPECT_EQ(Keys(target_, "Mine"), (Names{"30_N", "31_S"}));
    EXPECT_EQ(Value(target_, "Mine", "30_N"), "hello\\sworld");
    EXPECT_EQ(Value(target_, "Other", "2_N"), "1");
}

TEST_F(CopyMapSectionTest, TwoExportsIntoOneFileListBoth) {
    WriteFile(source_, std::string(kSource) + "[Second]\n2_CA=x\n");
    CopyMapSection(source_.c_str(), "Work", target_.c_str(), "Work");
    CopyMapSection(source_.c_str(), "Second", target_.c_str(), "Second");
    EXPECT_EQ(Keys(target_, "MAPS"), (Names{"Work", "Second"}));
}

TEST_F(CopyMapSectionTest, ValuesArriveCutTo79Bytes) {
    std::string long_value(100, 'v');
    WriteFile(source_, "[Long]\n30_N=" + long_value + "\n");
    EXPECT_EQ(CopyMapSection(source_.c_str(), "Long", target_.c_str(), "Long"), 1);
    EXPECT_EQ(Value(target_, "Long", "30_N"), long_value.substr(0, 79));
}

// Exporting a map into the configuration file under its own name must not
// erase it before it is read.
TEST_F(CopyMapSectionTest, CopyOntoItselfKeepsTheSectionIntact) {
    // The extra "." makes the path text differ while it still leads to the same file, so comparing
    // the two strings would not notice the copy onto itself.
    std::string other_spelling = (folder_.path() / "." / "zelta.ini").string();
    for (const char* target_name : {"Work", "WORK"}) {
        EXPECT_EQ(CopyMapSection(source_.c_str(), "Work", other_spelling.c_str(), target_name), 2);
        EXPECT_EQ(ReadFile(source_), kSource) << target_name;
    }
}

// Only the same file together with the same section name is a copy onto itself. With a new name
// the copy is made, and the source section keeps its Selector line, which the copy leaves out.
TEST_F(CopyMapSectionTest, CopyWithinOneFileUnderANewName) {
    EXPECT_EQ(CopyMapSection(source_.c_str(), "Work", source_.c_str(), "Copy"), 2);
    EXPECT_EQ(Keys(source_, "MAPS"), (Names{"Work", "Empty", "Legacy", "Copy"}));
    EXPECT_EQ(Keys(source_, "Work"), (Names{"30_N", "Selector", "31_S"}));
    EXPECT_EQ(Keys(source_, "Copy"), (Names{"30_N", "31_S"}));
}

TEST_F(CopyMapSectionTest, FailedMapsWriteIsToldOnce) {
    WriteFile(folder_ / "plain-file", "");
    // A path below a regular file cannot be opened, so nothing can be written. The result is still
    // 2, as it counts valid lines, and the failure is reported once rather than once per line.
    std::string unreachable = folder_ / "plain-file/export.key";
    EXPECT_EQ(CopyMapSection(source_.c_str(), "Work", unreachable.c_str(), "Work"), 2);
    EXPECT_EQ(failures_, 1);
}

// The writes the copy stands for, made one by one.
void CopyKeyByKey(const std::string& target, const char* section,
                  const std::vector<std::pair<const char*, const char*>>& lines) {
    // A null key deletes the whole section. This comes first so that old keys cannot survive among
    // the new ones.
    profile::WritePrivateProfileString(section, nullptr, nullptr, target.c_str());
    profile::WritePrivateProfileString("MAPS", section, "", target.c_str());
    for (const auto& [key, value] : lines) {
        profile::WritePrivateProfileString(section, key, value, target.c_str());
    }
}

TEST_F(CopyMapSectionTest, LeavesTheBytesOfTheKeyByKeyWrites) {
    // Null stands for a target that does not exist, as distinct from "", which is an existing
    // empty file.
    const char* kNoFile = nullptr;
    for (const char* before :
         {kNoFile, "", "[MAPS]\nOld=\n", "[MAPS]\r\nOld=\r\n[Mine]\r\n30_N=x\r\n",
          "\xEF\xBB\xBF; mine\n[Mine]\n31_S=old\n; about\n\n[MAPS]\nMine=\n[mine]\n30_N=y",
          "[ZELTA]\nSelected= 1"}) {
        std::string reference = folder_ / "reference.key";
        for (const std::string& path : {target_, reference}) {
            // Clears what the previous round left, so that the null case really starts without a
            // file.
            std::remove(path.c_str());
            if (before != kNoFile) WriteFile(path, before);
        }
        ASSERT_EQ(CopyMapSection(source_.c_str(), "Work", target_.c_str(), "Mine"), 2);
        CopyKeyByKey(reference, "Mine", {{"30_N", "hello\\sworld"}, {"31_S", "bye"}});
        EXPECT_EQ(ReadFile(target_), ReadFile(reference))
            << ::testing::PrintToString(std::string(before == kNoFile ? "<no file>" : before));
    }
    EXPECT_EQ(failures_, 0);
}

// A disk that fills up during the copy: the target keeps its old map whole
// instead of an emptied section, and the copy says nothing was written.
TEST_F(CopyMapSectionTest, CopyThatCannotBeWrittenLeavesTheOldMapWhole) {
    const std::string before = "[MAPS]\nMine=\n\n[Mine]\n30_N=old\n40_N=older\n";
    WriteFile(target_, before);
    // Room for the emptied map, not for the copied one: the size limit makes
    // write() fail.
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default SIGXFSZ ends the process; ignored, it lets write() return an error that the copy
    // can handle.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // The headers and the map entry take 21 bytes, which fits. The first copied line adds 18,
    // making 39, which does not. Only the soft limit is lowered, so it can be raised again
    // afterwards.
    small.rlim_cur = 30;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MapCopy copy = CopyMapSectionChecked(source_.c_str(), "Work", target_.c_str(), "Mine");
    // The limit holds for the whole process, so it is lifted before the checks, which may write
    // output of their own.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(copy.valid, 2);
    EXPECT_EQ(copy.written, 0);
    EXPECT_EQ(ReadFile(target_), before);
    EXPECT_EQ(failures_, 1);

    // The same call succeeds once there is room, and the failure count stays at 1.
    MapCopy retried = CopyMapSectionChecked(source_.c_str(), "Work", target_.c_str(), "Mine");
    EXPECT_EQ(retried.valid, 2);
    EXPECT_EQ(retried.written, 2);
    EXPECT_EQ(Keys(target_, "Mine"), (Names{"30_N", "31_S"}));
    EXPECT_EQ(failures_, 1);
}

// A key list longer than its buffer ends in a cut name; it must not be copied
// as the key it happens to spell ("30_C" cut from "30_CAS").
TEST_F(CopyMapSectionTest, CutLastNameOfALongSectionIsNotCopied) {
    // The listing holds 3,264 bytes of names and terminators; fill all but
    // the first four characters of "30_CAS" with names that are no key codes.
    std::string text = "[Big]\n2_N=first\n";
    // The first 4 is "2_N" with its terminator, the second the room left for "30_C". That leaves
    // 3,256 bytes to fill.
    int remaining = 3264 - 4 - 4;
    for (int i = 0; remaining > 0; ++i) {
        // Each filler takes its length plus a terminator. 154 names of 20 characters use 3,234
        // bytes, and the last one takes the remaining 22 as 21 characters. The bound of 42 keeps
        // that last name long enough to hold its number, so no two names are alike.
        int length = remaining > 42 ? 20 : remaining - 1;
        std::string filler = "filler" + std::to_string(i);
        filler.resize(length, 'x');
        text += filler + "=x\n";
        remaining -= length + 1;
    }
    WriteFile(source_, text + "30_CAS=cut\n31_CAS=beyond\n");
    EXPECT_EQ(CopyMapSection(source_.c_str(), "Big", target_.c_str(), "Big"), 1);
    EXPECT_EQ(Keys(target_, "Big"), Names{"2_N"});
}

TEST(SameFileTest, NamesOfOneFile) {
    ScratchFolder folder;
    WriteFile(folder / "a.ini", "");
    EXPECT_TRUE(SameFile((folder / "a.ini").c_str(), (folder / "./a.ini").c_str()));
    EXPECT_FALSE(SameFile((folder / "a.ini").c_str(), (folder / "b.ini").c_str()));
    // Neither spelling exists yet, so the answer cannot depend on looking up the file itself.
    EXPECT_TRUE(SameFile((folder / "new.ini").c_str(), (folder / "./new.ini").c_str()));
}

}  // namespace
}  // namespace zelta::config
