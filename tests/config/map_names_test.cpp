#include "config/map_names.h"

#include <gtest/gtest.h>

#include "tests/support/scratch_folder.h"

namespace zelta::config {
namespace {

TEST(MapNamesTest, StorableNames) {
    struct Case {
        const char* name;
        bool storable;
    } cases[] = {
        {"Work", true},
        {"W", true},
        {"FifteenCharsXYZ", true},
        {"SixteenCharsWXYZ", false},
        {"+FifteenCharsXYZ", true},
        {"+SixteenCharsWXYZ", false},
        {"+", false},
        {"", false},
        {"Müller", true},
        {"a=b", false},
        {"[x", false},
        {"x]", false},
        {";note", false},
        {"#note", false},
        {" Work", false},
        {"Work ", false},
        {"tab\tbed", false},
        {"maps", false},
        {"Selectors", false},
        {"zelta", false},
        {"<off>", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsStorableMapName(c.name), c.storable) << c.name;
}

TEST(MapNamesTest, ListedMapsCompareWithoutCase) {
    testing::ScratchFolder folder;
    std::string file = folder / "z.ini";
    testing::WriteFile(file, "[MAPS]\nWork=\n+Dead=\n");
    EXPECT_TRUE(IsListedMap(file.c_str(), "WORK"));
    EXPECT_TRUE(IsListedMap(file.c_str(), "+dead"));
    EXPECT_FALSE(IsListedMap(file.c_str(), "Wor"));
    EXPECT_FALSE(IsListedMap((folder / "none.ini").c_str(), "Work"));
}

}  // namespace
}  // namespace zelta::config
