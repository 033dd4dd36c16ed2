/*
 * Checks what ReadEditorSettings makes of a missing file and of one edited by hand, each in a
 * scratch folder of its own.
 */
#include "editor/settings/editor_settings.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace zelta::app {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

TEST(EditorSettingsTest, DefaultsWithoutAFile) {
    ScratchFolder folder;
    EditorSettings settings = ReadEditorSettings((folder / "none.ini").c_str());
    EXPECT_EQ(settings.display_font, "Times New Roman");
    EXPECT_EQ(settings.display_charset, 0);
    EXPECT_EQ(settings.message_show_time, 500);
    EXPECT_EQ(settings.do_beep, 1);
    EXPECT_EQ(settings.title_when_off, "Mirla");
    EXPECT_EQ(settings.on_top, 0);
}

TEST(EditorSettingsTest, ValuesAndHandEditedOnes) {
    ScratchFolder folder;
    std::string file = folder / "zelta.ini";
    // The charset 300 and the beep -1 are out of range and give the defaults 0 and 1, while the
    // spaces before 120 are skipped.
    WriteFile(file,
              "[ZELTA]\nDisplayFont=A face name that is longer than thirty-one\n"
              "DisplayFontCSet=300\nMessageShowTime=  120\nDoBeep=-1\n"
              "TitleWhenOff=A title of twenty chars\nOnTop=1\n");
    EditorSettings settings = ReadEditorSettings(file.c_str());
    // Cut after 31 characters, in the middle of the sentence.
    EXPECT_EQ(settings.display_font, "A face name that is longer than");
    EXPECT_EQ(settings.display_charset, 0);
    EXPECT_EQ(settings.message_show_time, 120);
    EXPECT_EQ(settings.do_beep, 1);
    // Cut after 15 characters, even inside a word.
    EXPECT_EQ(settings.title_when_off, "A title of twen");
    EXPECT_EQ(settings.on_top, 1);
}

}  // namespace
}  // namespace zelta::app
