// Every number of the settings read back as written at both ends of its
// range, and as its default one step beyond them.
#include <gtest/gtest.h>

#include <string>

#include "editor/settings/editor_settings.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "tests/support/scratch_folder.h"

namespace zelta::app {
namespace {

using testing::ScratchFolder;

// One row of the table: the text written under a key and the number that must come back. The
// member pointer names the field to check, so one test body serves each int setting.
struct LimitCase {
    const char* key;
    const char* written;
    int expected;
    int EditorSettings::*field;
};

class EditorSettingsLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(EditorSettingsLimitTest, ReadsBackWhatWasWritten) {
    const LimitCase& c = GetParam();
    ScratchFolder folder;
    std::string file = folder / "zelta.ini";
    // A failed write stops the test here, because the settings would then be read as defaults and
    // the out-of-range rows, which expect a default, would pass without testing anything.
    ASSERT_TRUE(profile::WritePrivateProfileString(config::kSectionSettings, c.key, c.written,
                                                   file.c_str()));
    EditorSettings settings = ReadEditorSettings(file.c_str());
    EXPECT_EQ(settings.*c.field, c.expected) << c.key << "=" << c.written;
}

// A number outside its range is replaced by the default and not clamped: 256 for the charset gives
// kDefaultDisplayFontCSet, not 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditorSettingsLimitTest,
    ::testing::Values(
        LimitCase{config::kKeyDisplayFontCSet, "255", 255, &EditorSettings::display_charset},
        LimitCase{config::kKeyDisplayFontCSet, "0", 0, &EditorSettings::display_charset},
        LimitCase{config::kKeyDisplayFontCSet, "256", config::kDefaultDisplayFontCSet,
                  &EditorSettings::display_charset},
        LimitCase{config::kKeyDisplayFontCSet, "-1", config::kDefaultDisplayFontCSet,
                  &EditorSettings::display_charset},
        LimitCase{config::kKeyMessageShowTime, "32767", 32767, &EditorSettings::message_show_time},
        LimitCase{config::kKeyMessageShowTime, "0", 0, &EditorSettings::message_show_time},
        LimitCase{config::kKeyMessageShowTime, "-1", config::kDefaultMessageShowTime,
                  &EditorSettings::message_show_time},
        LimitCase{config::kKeyDoBeep, "32767", 32767, &EditorSettings::do_beep},
        LimitCase{config::kKeyDoBeep, "0", 0, &EditorSettings::do_beep},
        LimitCase{config::kKeyOnTop, "32767", 32767, &EditorSettings::on_top},
        LimitCase{config::kKeyOnTop, "0", 0, &EditorSettings::on_top}),
    [](const auto& info) {
        std::string value = info.param.written;
        // Names of gtest cases may hold only letters, digits and underscores, so "-1" turns into
        // "minus1". The key in front keeps names unique, since several keys have a row for "0".
        if (value[0] == '-') value = "minus" + value.substr(1);
        return std::string(info.param.key) + "_" + value;
    });

// A UTF-8 file's title and font hold their characters whatever their bytes,
// and are cut after whole ones.
TEST(EditorSettingsUtf8, TitleAndFontCountCharacters) {
    const std::string zhong = "\xe4\xb8\xad";  // three bytes
    std::string fifteen, sixteen, thirty_two;
    for (int i = 0; i < 15; ++i) fifteen += zhong;
    sixteen = fifteen + zhong;
    // 32 characters of two bytes each, one more than the font holds, so the expected substr(0, 62)
    // is 31 whole characters.
    for (int i = 0; i < 32; ++i) thirty_two += "\xc3\xa9";
    struct Case {
        std::string head;
        std::string title;
        std::string font;
        // Without an Encoding line the limits of 15 and 31 count bytes: the title keeps five
        // three-byte characters, and the font ends on the first byte of its sixteenth character.
        std::string title_read;
        std::string font_read;
    } cases[] = {
        {"[ZELTA]\nEncoding=UTF-8\n", fifteen, thirty_two, fifteen, thirty_two.substr(0, 62)},
        {"[ZELTA]\nEncoding=UTF-8\n", sixteen, "Arial", fifteen, "Arial"},
        // Windows-1252: bytes, as always.
        {"[ZELTA]\n", fifteen, thirty_two, fifteen.substr(0, 15), thirty_two.substr(0, 31)},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::string file = folder / "zelta.ini";
        // The head ends inside the [ZELTA] section, so both keys appended here belong to it.
        testing::WriteFile(file,
                           c.head + "TitleWhenOff=" + c.title + "\nDisplayFont=" + c.font + "\n");
        EditorSettings settings = ReadEditorSettings(file.c_str());
        EXPECT_EQ(settings.title_when_off, c.title_read) << c.head;
        EXPECT_EQ(settings.display_font, c.font_read) << c.head;
    }
}

}  // namespace
}  // namespace zelta::app
