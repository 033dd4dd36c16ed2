/*
 * Checks how one section of a configuration file becomes the rows of a key list: the text shown,
 * the spoken name and the packed key code. The fixture writes one small file and installs the
 * keyboard library on it before each test, because a text such as +acute counts as a dead key only
 * while a map of that name is loaded. The tests then read sections of that file by name, and the
 * last one asks about dead keys directly.
 */
#include "editor/views/key_list_entries.h"

#include <gtest/gtest.h>

#include "editor/keys/key_names.h"
#include "tests/support/scratch_folder.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::app {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

// Besides good lines it holds two that must give no row: not-a-key is no key code, and Selector=3
// belongs to the map and not to a key. In the file \s stands for a space and a doubled backslash
// for a single one.
constexpr const char* kConfig =
    "[MAPS]\nWork=\n+acute=\n"
    "[Selectors]\n59_N=Work\n60_CA=<off>\nnot-a-key=Work\n"
    "[Work]\n30_N=hello\\sworld\n13_S=+acute,\\\\\n14_N=+grave,x\n12_N=+\n54_S=shift\n"
    "Selector=3\n";

class KeyListEntriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(file_, kConfig);
        ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
        INSTALL(0, file_.c_str());
    }
    void TearDown() override { UNINSTALL(); }

    ScratchFolder folder_;
    // Built from folder_, so folder_ has to stay declared before it.
    std::string file_ = folder_ / "zelta.ini";
};

TEST_F(KeyListEntriesTest, SelectorEntriesNameTheirMapInBrackets) {
    auto entries = ReadKeyListEntries(file_.c_str(), "Selectors", true);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key_text, "F1\t\t\xBB [Work]");
    EXPECT_EQ(entries[0].text, "");
    // The scan code is in the high word and the modifier index in the low one, so 60_CA below
    // gives 60 * 65536 + 6, with Ctrl as 2 and Alt as 4.
    EXPECT_EQ(entries[0].item_data, 59u * 65536u);
    EXPECT_EQ(entries[1].key_text, "F2\t(CA)\t\xBB [<off>]");
    EXPECT_EQ(entries[1].item_data, 60u * 65536u + 6u);
}

TEST_F(KeyListEntriesTest, MapEntries) {
    struct Row {
        const char* key_text;
        const char* text;
    } expected[] = {
        {"A\t", "hello world"},
        // The follow-up map "+acute" is loaded: a dead key.
        {"=\t(S)\t+acute,\\", ""},
        // "+grave" is not loaded: an ordinary text.
        {"Backspace\t", "+grave,x"},
        // "+" alone names no map.
        {"-\t", "+"},
        // Names are cut to 9 characters.
        {"Right Shi\t(S)", "shift"},
    };
    auto entries = ReadKeyListEntries(file_.c_str(), "Work", false);
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].key_text, expected[i].key_text) << i;
        EXPECT_EQ(entries[i].text, expected[i].text) << i;
    }
}

// Each row's spoken name: the whole key name, the modifiers in words and
// what the key does, without the tabs and "»" the lists show.
TEST_F(KeyListEntriesTest, SpokenNamesSayKeyModifiersAndAction) {
    struct Case {
        const char* section;
        bool selectors;
        std::vector<std::string> spoken;
    } cases[] = {
        {"Selectors", true, {"F1: selects Work", "F2 with Ctrl and Alt: selects <off>"}},
        {"Work",
         false,
         {"A: hello world", "= with Shift: dead key +acute, else \\", "Backspace: +grave,x", "-: +",
          "Right Shift with Shift: shift"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> spoken;
        for (const KeyListEntry& entry : ReadKeyListEntries(file_.c_str(), c.section, c.selectors))
            spoken.push_back(entry.spoken);
        EXPECT_EQ(spoken, c.spoken) << c.section;
    }
}

TEST_F(KeyListEntriesTest, MissingSectionGivesNothing) {
    EXPECT_TRUE(ReadKeyListEntries(file_.c_str(), "Nowhere", false).empty());
}

TEST_F(KeyListEntriesTest, IsLoadedDeadKey) {
    struct Case {
        const char* text;
        bool dead;
    } cases[] = {
        {"+acute", true}, {"+ACUTE,x", true}, {"+acute,", true}, {"+grave", false},
        {"+", false},     {"+,x", false},     {"acute", false},  {"", false},
    };
    // Case does not matter, nor does what follows the comma.
    for (const Case& c : cases) EXPECT_EQ(IsLoadedDeadKey(c.text), c.dead) << c.text;
}

}  // namespace
}  // namespace zelta::app
