/*
 * Converts files from the old layout, where one MAPS line in [ZELTA] lists the maps, and checks
 * the [MAPS] section that results. Each case gets its own folder and is upgraded twice: the first
 * run must return true and the second must return false and leave the bytes alone. Files that have
 * nothing to convert are tested separately.
 */
#include "config/upgrade_legacy_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(UpgradeLegacyLayoutTest, ConvertsEveryListedMap) {
    // Empty items are dropped and blanks around names trimmed. A list of commas alone still counts
    // as the old layout, so it is converted, to no maps. The name of 30 characters must come
    // through uncut.
    struct Case {
        const char* list;
        Names maps;
    } cases[] = {
        {"Alpha,Beta,Gamma", {"Alpha", "Beta", "Gamma"}},
        {"Alpha", {"Alpha"}},
        {"Alpha,,Beta,", {"Alpha", "Beta"}},
        {",Alpha,Beta", {"Alpha", "Beta"}},
        {" Alpha , Beta", {"Alpha", "Beta"}},
        {",,,", {}},
        {"AVeryLongMapNameOfThirtyCharss,Beta", {"AVeryLongMapNameOfThirtyCharss", "Beta"}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::string file = folder / "zelta.ini";
        // Selector stands first in one section and last in the other, so its removal is tried in
        // both positions. Gamma has no section at all.
        WriteFile(file, std::string("[ZELTA]\nMAPS=") + c.list +
                            "\nDoBeep=0\n[<off>]\n30_N=x\n[Alpha]\nSelector=30_N\n31_N=a\n"
                            "[Beta]\n32_N=b\nSelector=31_N\n");
        EXPECT_TRUE(UpgradeLegacyLayout(file.c_str())) << c.list;
        EXPECT_EQ(Keys(file, "MAPS"), c.maps) << c.list;
        EXPECT_FALSE(HasSection(file, "<off>")) << c.list;
        // Only the MAPS line leaves [ZELTA]; the unrelated setting stays.
        EXPECT_EQ(Keys(file, "ZELTA"), Names{"DoBeep"}) << c.list;
        for (const std::string& map : c.maps) {
            EXPECT_EQ(Value(file, map.c_str(), "Selector"), "<missing>") << c.list;
        }
        // Nothing else of a map section is touched.
        EXPECT_EQ(Value(file, "Alpha", "31_N"), "a");
        // A second run finds nothing to do.
        std::string converted = ReadFile(file);
        EXPECT_FALSE(UpgradeLegacyLayout(file.c_str()));
        EXPECT_EQ(ReadFile(file), converted);
    }
}

TEST(UpgradeLegacyLayoutTest, CurrentLayoutIsLeftAlone) {
    for (const char* text :
         {"[MAPS]\nAlpha=\n[<off>]\n30_N=x\n", "[ZELTA]\nMAPS=\n[<off>]\n", ""}) {
        ScratchFolder folder;
        std::string file = folder / "zelta.ini";
        // The empty text stands for no file at all, for which ReadFile is expected to give an
        // empty string.
        if (*text != '\0') WriteFile(file, text);
        EXPECT_FALSE(UpgradeLegacyLayout(file.c_str()));
        EXPECT_EQ(ReadFile(file), text);
    }
}

}  // namespace
}  // namespace zelta::config
