// A configuration file that vanishes or is replaced while the editor runs:
// what the commands ask before they write, what each answer does, and that
// their writes never create a file that was loaded.
#include "editor/commands/config_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/commands/key_commands.h"
#include "editor/commands/map_commands.h"
#include "tests/commands/library_fixture.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ReadFile;
namespace fs = std::filesystem;

constexpr std::uint8_t kT = 20;
constexpr const char* kGone = "<gone>";

constexpr const char* kConfig =
    "; my maps\n"
    "[MAPS]\nWork=\nPlay=\n"
    "[Selectors]\n59_N=Work\n"
    "[Work]\n30_N=alpha\n"
    "[Play]\n31_N=beta\n"
    "[ZELTA]\nMessageShowTime=0\n";
// kConfig after Add of "hello" on T in Work.
constexpr const char* kConfigAdded =
    "; my maps\n"
    "[MAPS]\nWork=\nPlay=\n"
    "[Selectors]\n59_N=Work\n"
    "[Work]\n30_N=alpha\n20_N=hello\n"
    "[Play]\n31_N=beta\n"
    "[ZELTA]\nMessageShowTime=0\n";
constexpr const char* kOther = "[MAPS]\nOther=\n[Other]\n30_N=other\n";

class ConfigFileTest : public CommandsTest {
  protected:
    ConfigFileTest() {
        fs::create_directories(folder_ / "conf");
        file_ = folder_ / "conf/zelta.ini";
    }
    // The file's bytes, kGone when there is none.
    std::string Bytes() const { return fs::exists(file_) ? ReadFile(file_) : kGone; }
    Outcome AddHello() { return AddAssignment(file_, library_, EditedKey{kT, 0}, "hello"); }
};

TEST_F(ConfigFileTest, CommandsAskBeforeWritingToAFileThatVanishedOrChanged) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> meanwhile;  // done to the file
        std::uint16_t answer;
        const char* asked;  // the question's caption, "" for none
        std::string after;  // the file afterwards
        bool ran;           // the command ran
        Lines calls;
    } cases[] = {
        {"unchanged", [](const std::string&) {}, 0, "", kConfigAdded, true, {"LOADAMAP 1"}},
        {"a setting written by another program",
         [](const std::string& file) {
             profile::WritePrivateProfileString("ZELTA", "DoBeep", "0", file.c_str());
         },
         0,
         "",
         std::string(kConfigAdded) + "DoBeep=0\n",
         true,
         {"LOADAMAP 1"}},
        {"a comment added by another program",
         [](const std::string& file) {
             zelta::testing::WriteFile(file, std::string(kConfig) + "; later\n");
         },
         0,
         "",
         std::string(kConfigAdded) + "; later\n",
         true,
         {"LOADAMAP 1"}},
        {"folder deleted, written anew",
         [](const std::string& file) { fs::remove_all(fs::path(file).parent_path()); },
         1,
         kFileGoneCaption,
         kConfigAdded,
         true,
         {"LOADAMAP 1"}},
        {"file deleted, not now",
         [](const std::string& file) { fs::remove(file); },
         2,
         kFileGoneCaption,
         kGone,
         false,
         {}},
        {"folder deleted, box closed",
         [](const std::string& file) { fs::remove_all(fs::path(file).parent_path()); },
         0,
         kFileGoneCaption,
         kGone,
         false,
         {}},
        {"replaced, reloaded",
         [](const std::string& file) { zelta::testing::WriteFile(file, kOther); },
         1,
         kFileChangedCaption,
         kOther,
         false,
         {"LOADMAPS"}},
        {"replaced, overwritten",
         [](const std::string& file) { zelta::testing::WriteFile(file, kOther); },
         2,
         kFileChangedCaption,
         kConfigAdded,
         true,
         {"LOADAMAP 1"}},
        {"a key changed by another program, cancelled",
         [](const std::string& file) {
             profile::WritePrivateProfileString("Play", "31_N", "gamma", file.c_str());
         },
         3,
         kFileChangedCaption,
         "",
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(folder_ / "conf");
        Open(kConfig, "Work");
        LoadedConfigFile(file_);
        c.meanwhile(file_);
        const std::string before = Bytes();
        std::vector<MessageBoxText> asked;
        bool ran = false;
        Outcome outcome = RunOnConfigFile(
            file_, library_,
            [&](const MessageBoxText& box) {
                asked.push_back(box);
                return c.answer;
            },
            [&] {
                ran = true;
                return AddHello();
            });
        ASSERT_EQ(asked.size(), c.asked[0] == '\0' ? 0u : 1u);
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].caption, c.asked);
            EXPECT_NE(asked[0].text.find(profile::ResolvePath(file_.c_str())), std::string::npos)
                << "names the file: " << asked[0].text;
        }
        EXPECT_EQ(Bytes(), c.after.empty() ? before : c.after);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(library_.calls, c.calls);
        EXPECT_FALSE(outcome.write_failed);
    }
}

// After Reload the library and the copy hold the other file: the next
// command writes to it without asking again.
TEST_F(ConfigFileTest, AReloadedFileIsTheOneShownFromThenOn) {
    Open(kConfig, "Work");
    LoadedConfigFile(file_);
    zelta::testing::WriteFile(file_, kOther);
    Outcome outcome;
    ASSERT_FALSE(ConfirmConfigFile(
        file_, library_, [](const MessageBoxText&) { return std::uint16_t{1}; }, outcome));
    EXPECT_TRUE(outcome.maps_reloaded);
    EXPECT_EQ(outcome.refresh, std::vector<ViewPart>{ViewPart::kAll});
    EXPECT_EQ(MAPBYINDEX(1), std::string("Other"));
    int asked = 0;
    EXPECT_TRUE(ConfirmConfigFile(
        file_, library_,
        [&](const MessageBoxText&) {
            ++asked;
            return std::uint16_t{0};
        },
        outcome));
    EXPECT_EQ(asked, 0);
}

// The write itself refuses, should the file vanish after the question: the
// commands never leave a file that holds only what one write adds.
TEST_F(ConfigFileTest, ACommandNeverCreatesAFileThatWasLoaded) {
    Open(kConfig, "Work");
    LoadedConfigFile(file_);
    fs::remove_all(folder_ / "conf");
    Outcome added = AddHello();
    EXPECT_TRUE(added.write_failed);
    Outcome created = NewMap(file_, library_, "Fresh");
    EXPECT_TRUE(created.write_failed);
    EXPECT_FALSE(fs::exists(folder_ / "conf")) << "neither the file nor its folder";
}

// A file that was not there when the library loaded is made by the first
// command, as before.
TEST_F(ConfigFileTest, AFileThatWasNeverLoadedIsCreated) {
    Open(kConfig);
    fs::remove(file_);
    LOADMAPS();
    LoadedConfigFile(file_);
    int asked = 0;
    Outcome outcome = RunOnConfigFile(
        file_, library_,
        [&](const MessageBoxText&) {
            ++asked;
            return std::uint16_t{0};
        },
        [&] { return NewMap(file_, library_, "Fresh"); });
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(outcome.write_failed);
    EXPECT_EQ(Bytes(), "[MAPS]\nFresh=\n");
}

}  // namespace
}  // namespace zelta::app::testing
