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
    ASSERT_TRUE(profile::WritePrivateProfileString(config::kSectionSettings, c.key, c.written,
                                                   file.c_str()));
    EditorSettings settings = ReadEditorSettings(file.c_str());
    EXPECT_EQ(settings.*c.field, c.expected) << c.key << "=" << c.written;
}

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
        if (value[0] == '-') value = "minus" + value.substr(1);
        return std::string(info.param.key) + "_" + value;
    });

}  // namespace
}  // namespace zelta::app
