/*
 * Checks the names that scan codes get, how they are cut to a capacity, and how modifiers are
 * written after them. KeyName uses the driver's names until UseKeyboardLayout hands it a layout,
 * which then names the character keys. That layout stays in use from call to call, so the fixture
 * takes it back after each test.
 */
#include "editor/keys/key_names.h"

#include <gtest/gtest.h>

#include "editor/keys/key_name_table.h"
#include "editor/keys/keyboard_layout.h"
#include "editor/keys/windows1252_case.h"

namespace zelta::app {
namespace {

class KeyNamesTest : public ::testing::Test {
  protected:
    void TearDown() override { UseKeyboardLayout(nullptr); }
};

TEST_F(KeyNamesTest, NamesOfTheKeyboardDriver) {
    struct Case {
        std::uint8_t scan;
        const char* name;
    } cases[] = {
        {0x01, "Esc"},        {0x1E, "A"},
        {0x1C, "Enter"},      {0x9C, "Num Enter"},
        {0xC8, "Up"},         {0x48, "Num 8"},
        {0x47, "Num 7"},      {0xC7, "Home"},
        {0x58, "F12"},        {0x57, "F11"},
        {0x3B, "F1"},         {0x53, "Num Del"},
        {0xD3, "Delete"},     {0x36, "Right Shift"},
        {0x9D, "Right Ctrl"}, {0xB8, "Right Alt"},
        {0x39, "Space"},      {0x0E, "Backspace"},
        {0x56, "\\"},         {0x0C, "-"},
        {0x00, ""},           {0x55, ""},
        {0x59, ""},           {0xFF, ""},
        {0x9E, ""},
    };
    // Bit 0x80 tells a key from its twin, as 0x1C is Enter and 0x9C Num Enter. The cast prints the
    // code as a number, not a character.
    for (const Case& c : cases) EXPECT_EQ(KeyName(c.scan, 32), c.name) << int(c.scan);
}

TEST_F(KeyNamesTest, NamesAreCutToTheCapacity) {
    // The capacity is one more than the characters kept: 10 leaves nine and 1 leaves none.
    EXPECT_EQ(KeyName(0x36, 10), "Right Shi");
    EXPECT_EQ(KeyName(0x36, 7), "Right ");
    EXPECT_EQ(KeyName(0x1E, 1), "");
}

TEST_F(KeyNamesTest, KeyCodeDisplayCutsTheNameToSix) {
    struct Case {
        const char* code;
        const char* shown;
    } cases[] = {
        {"54_S", "Right  (S)"}, {"30_N", "A "},        {"58_CAS", "Caps L (SCA)"},
        {"200_CA", "Up (CA)"},  {"88_AS", "F12 (SA)"}, {"bogus", ""},
    };
    // One space follows the cut name, so "Right " ends up with two before its suffix. The suffix
    // keeps its own order: CAS in the code is shown as SCA.
    for (const Case& c : cases) EXPECT_EQ(KeyCodeDisplay(c.code), c.shown) << c.code;
}

TEST_F(KeyNamesTest, CharacterKeysTakeTheUsersLayout) {
    auto layout = KeyboardLayout::FromNames("de", "");
    if (!layout) GTEST_SKIP() << "no XKB data for the German layout";
    UseKeyboardLayout(std::move(layout));
    struct Case {
        std::uint8_t scan;
        const char* name;
    } cases[] = {
        {0x15, "Z"}, {0x2C, "Y"},    {0x0C, "\xDF"}, {0x1A, "\xDC"},  {0x27, "\xD6"},
        {0x29, "^"}, {0x0D, "\xB4"}, {0x1E, "A"},    {0x1C, "Enter"}, {0x47, "Num 7"},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyName(c.scan, 10), c.name) << int(c.scan);
}

TEST(Windows1252Test, Capitals) {
    EXPECT_EQ(UpperCase1252(0xE9), 0xC9);
    EXPECT_EQ(UpperCase1252(0xDF), 0xDF);
    EXPECT_EQ(UpperCase1252(0xF7), 0xF7);
    // This capital is not 0x20 below its small letter, unlike 0xC9 and 0xE9.
    EXPECT_EQ(UpperCase1252(0xFF), 0x9F);
}

TEST(ModifierSuffixTest, AllIndexes) {
    const char* expected[] = {"", "(S)", "(C)", "(SC)", "(A)", "(SA)", "(CA)", "(SCA)", ""};
    // Bit 1 is Shift, 2 Ctrl and 4 Alt; 8 is past the last combination and gives an empty text.
    for (unsigned index = 0; index < 9; ++index)
        EXPECT_STREQ(ModifierSuffix(index), expected[index]);
}

}  // namespace
}  // namespace zelta::app
