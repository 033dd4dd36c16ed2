// A configuration file that cannot be read is told once, with its path and
// the reason, and nothing is written to it; a "/I:" path cut by the switch is
// told with the path as the user typed it.
#include "editor/startup/config_notice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/editor/main_window_fixture.h"

namespace zelta::app::testing {
namespace {

struct Shown {
    int boxes = 0;
    std::string caption;
    std::string message;
};

// Runs the notice for line, pressing the box's button; what it showed.
Shown Notice(const CommandLine& line, bool* told) {
    Shown shown;
    auto modal = WhenModal([&shown] {
        if (ui::Dialog* box = ui::FindDialog(kMessageBoxTemplate)) {
            ++shown.boxes;
            shown.caption = box->Caption();
            shown.message = box->ItemText(kMessageTextId);
            PressMessageBoxButton(1);
        }
    });
    *told = NoticeConfigProblem(line);
    return shown;
}

class ConfigNoticeTest : public MainWindowTest {};

TEST_F(ConfigNoticeTest, SaysWhichFileCouldNotBeReadAndWhy) {
    const std::string folder = folder_ / "a-folder.ini";
    std::filesystem::create_directory(folder);
    const std::string fifo = folder_ / "a-fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    WriteFile(file_, "[MAPS]\nWork=\n");
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;  // nullptr: nothing to tell
    } cases[] = {
        {{"--ini", folder}, "it is a folder"},
        {{"--ini", fifo}, "it is not a regular file"},
        {{"--ini", file_}, nullptr},
        {{"--ini", folder_ / "not-yet.ini"}, nullptr},  // a first start
        {{"/I:/home/someone/Maps.ini"}, "\"/home/someone/Maps.ini\" was not read"},
    };
    for (const Case& c : cases) {
        bool told = false;
        const Shown shown = Notice(ParseCommandLine(c.arguments), &told);
        if (c.expected == nullptr) {
            EXPECT_FALSE(told) << c.arguments.back();
            EXPECT_EQ(shown.boxes, 0) << c.arguments.back();
            continue;
        }
        EXPECT_TRUE(told) << c.arguments.back();
        EXPECT_EQ(shown.boxes, 1) << c.arguments.back();
        EXPECT_EQ(shown.caption, kConfigNoticeCaption);
        EXPECT_NE(shown.message.find(c.expected), std::string::npos) << shown.message;
        if (c.arguments[0] == "--ini") {
            EXPECT_NE(shown.message.find(c.arguments[1]), std::string::npos) << shown.message;
        }
    }
}

// Lines that loading ignores or cuts are told in one line, counted as
// zelta-cli check lists them; a clean file tells nothing.
TEST_F(ConfigNoticeTest, IgnoredLinesAreCountedInOneLine) {
    struct Case {
        const char* config;
        const char* expected;  // nullptr: nothing to tell
    } cases[] = {
        {"[MAPS]\nWork=\n[Work]\n30_N=a\n[ZELTA]\nOnTop=1\n", nullptr},
        {"[MAPS]\nWork=\n[Work]\ngarbage\n[ZELTA]\nOnTop=1\n", "1 line of "},
        {"[MAPS]\nWork=\n[Work]\nnot a key=1\n30_N=a\n30_N=b\n[ZELTA]\nOnTop=yes\n", "3 lines of "},
    };
    for (const Case& c : cases) {
        WriteFile(file_, c.config);
        bool told = false;
        const Shown shown = Notice(ParseCommandLine({"--ini", file_}), &told);
        EXPECT_EQ(told, c.expected != nullptr) << c.config;
        EXPECT_EQ(shown.boxes, c.expected == nullptr ? 0 : 1) << c.config;
        if (c.expected == nullptr) continue;
        EXPECT_EQ(shown.caption, kLoadNoticeCaption);
        EXPECT_EQ(shown.message, "\r\n" + std::string(c.expected) + file_ +
                                     (std::string(c.expected)[0] == '1' ? " is" : " are") +
                                     " ignored or cut; \"zelta-cli check\" lists them.");
    }
}

TEST_F(ConfigNoticeTest, NothingIsWrittenToAFolder) {
    const std::string folder = folder_ / "zelta.ini";
    std::filesystem::create_directory(folder);
    window_ = std::make_unique<MainWindow>(folder, std::nullopt, look_);
    window_->Create();
    EXPECT_EQ(MapList(), std::vector<std::string>{"<off>"});
    window_.reset();  // saves the current map, or would
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace zelta::app::testing
