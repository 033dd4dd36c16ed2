// The layout keys are named after without a display: the one the system's
// keyboard settings name, and the accents that dead keys of real layouts
// give their keys' names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/keys/key_names.h"
#include "editor/keys/keyboard_layout.h"
#include "tests/support/scratch_folder.h"

namespace zelta::app {
namespace {

using testing::ScopedEnv;
using testing::ScratchFolder;
using testing::WriteFile;

struct SettingsCase {
    const char* name;
    const char* settings;  // nullptr: no file
    std::uint8_t scan;
    const char* key_name;  // nullptr: no layout at all
};

class SystemLayoutTest : public ::testing::TestWithParam<SettingsCase> {
  protected:
    void TearDown() override { UseKeyboardLayout(nullptr); }
};

TEST_P(SystemLayoutTest, WithoutADisplayTheSettingsFileNamesTheLayout) {
    const SettingsCase& c = GetParam();
    if (!KeyboardLayout::FromNames("us", "dvorak")) GTEST_SKIP() << "no XKB data";
    ScopedEnv no_display("DISPLAY", nullptr);
    ScopedEnv no_environment_layout("XKB_DEFAULT_LAYOUT", nullptr);
    ScopedEnv no_environment_variant("XKB_DEFAULT_VARIANT", nullptr);
    ScratchFolder folder;
    std::string file = folder / "keyboard";
    if (c.settings != nullptr) WriteFile(file, c.settings);
    std::unique_ptr<KeyboardLayout> layout = KeyboardLayout::FromSystem(file.c_str());
    if (c.key_name == nullptr) {
        EXPECT_EQ(layout, nullptr);
        return;
    }
    ASSERT_NE(layout, nullptr);
    UseKeyboardLayout(std::move(layout));
    EXPECT_EQ(KeyName(c.scan, 10), c.key_name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemLayoutTest,
    ::testing::Values(
        // As Debian writes it, with the installer's comments around.
        SettingsCase{"Quoted",
                     "# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\n"
                     "XKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\nXKBOPTIONS=\"\"\n",
                     0x15, "Z"},
        SettingsCase{"Unquoted", "XKBLAYOUT=de\n", 0x15, "Z"},
        SettingsCase{"WithVariant", "XKBLAYOUT=\"us\"\nXKBVARIANT=\"dvorak\"\n", 0x10, "'"},
        // Only the first of several layouts names the keys.
        SettingsCase{"FirstOfSeveral", "XKBLAYOUT=\"us,de\"\nXKBVARIANT=\"dvorak,\"\n", 0x10, "'"},
        SettingsCase{"NoLayoutNamed", "XKBMODEL=\"pc105\"\n", 0x15, nullptr},
        SettingsCase{"NoFile", nullptr, 0x15, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Beside the acute and circumflex of the German layout: the other accents a
// dead key types without modifiers somewhere (no layout has a dead macron
// there).
struct DeadKeyCase {
    const char* layout;
    const char* variant;
    std::uint8_t scan;
    const char* key_name;
};

class DeadKeyNameTest : public ::testing::TestWithParam<DeadKeyCase> {
  protected:
    void TearDown() override { UseKeyboardLayout(nullptr); }
};

TEST_P(DeadKeyNameTest, ADeadKeyIsNamedAfterItsAccent) {
    const DeadKeyCase& c = GetParam();
    auto layout = KeyboardLayout::FromNames(c.layout, c.variant);
    if (!layout) GTEST_SKIP() << "no XKB data for " << c.layout;
    UseKeyboardLayout(std::move(layout));
    EXPECT_EQ(KeyName(c.scan, 10), c.key_name) << c.layout << "(" << c.variant << ")";
}

INSTANTIATE_TEST_SUITE_P(Cases, DeadKeyNameTest,
                         ::testing::Values(DeadKeyCase{"us", "intl", 0x29, "`"},  // grave
                                           DeadKeyCase{"pt", "", 0x2B, "~"},      // tilde
                                           DeadKeyCase{"nl", "", 0x1A, "\xA8"},   // diaeresis
                                           DeadKeyCase{"ca", "", 0x1B, "\xB8"},   // cedilla
                                           DeadKeyCase{"is", "", 0x29, "\xB0"}),  // ring above
                         [](const auto& info) { return std::string(info.param.layout); });

}  // namespace
}  // namespace zelta::app
