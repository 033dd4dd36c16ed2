/*
 * Tests which names can be stored as map names and whether a name is found in a file's MAPS list.
 * The first part is a plain table of names; the others write a small file and query it, including
 * a list long enough to show that reading does not stop early.
 */
#include "config/map_names.h"

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "tests/support/scratch_folder.h"

namespace zelta::config {
namespace {

// The limit is 15 characters, and a leading "+" is not counted but cannot stand alone. Characters
// with a meaning in the file format, blanks at either end, and the names of the file's own
// sections in whatever case are refused.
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
    // A prefix of a listed name is no match, and a file that does not exist simply lists nothing.
    EXPECT_FALSE(IsListedMap(file.c_str(), "Wor"));
    EXPECT_FALSE(IsListedMap((folder / "none.ini").c_str(), "Work"));
}

// A UTF-8 file's list of 100 names of 15 CJK characters (4,600 bytes) is
// read to its end.
TEST(MapNamesTest, AUtf8ListOfLongNamesIsReadWhole) {
    testing::ScratchFolder folder;
    std::string file = folder / "z.ini";
    std::string list = "[ZELTA]\nEncoding=UTF-8\n[MAPS]\n";
    std::string last;
    for (char32_t m = 0; m < 100; ++m) {
        char first[kMaxUtf8Length];
        std::string name(first, EncodeUtf8(0x4E00 + m, first));  // a CJK character each
        // Each of these characters takes three bytes, so a name has 45 and, with its terminator,
        // 46. The first character differs from name to name, which keeps the 100 entries distinct.
        for (int i = 0; i < 14; ++i) name += "\xe4\xb8\xad";
        list += name + "=\n";
        last = name;
    }
    testing::WriteFile(file, list);
    // Only the last name is looked up, since it is the one that a shortened list would lose.
    EXPECT_TRUE(IsListedMap(file.c_str(), last.c_str()));
}

}  // namespace
}  // namespace zelta::config
