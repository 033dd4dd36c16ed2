/*
 * Looks up which selector key leads to a map, using map numbers from an installed library. Each
 * test writes its selectors, installs the library on that file and turns a map name into a number
 * with INDEXBYMAP, so Install has to come before Find. Find then checks both the key name returned
 * and that the buffer was not overrun.
 */
#include "config/find_map_selector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/scratch_folder.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace zelta::config {
namespace {

using testing::ScratchFolder;
using testing::WriteFile;

// Installs the library on a file so that map numbers mean something.
class FindMapSelectorTest : public ::testing::Test {
  protected:
    void Install(const std::string& selectors) {
        // The file is written before INSTALL, as the map numbers used later come from its MAPS
        // list.
        WriteFile(file_, "[MAPS]\nWork=\nPlay=\n+ABCDEFGHIJKLMNO=\n[Selectors]\n" + selectors);
        ASSERT_EQ(ZeltaSelectKeyboard("sim"), 0);
        INSTALL(0, file_.c_str());
    }
    void TearDown() override { UNINSTALL(); }

    std::string Find(std::uint8_t map, std::size_t capacity = 8) {
        char result[32];
        // The filler makes a stray write visible: with a capacity of 8, result[8] must still be
        // '#'. The capacity therefore has to stay below 32.
        std::memset(result, '#', sizeof result);
        FindMapSelector(result, capacity, map, file_.c_str());
        EXPECT_EQ(result[capacity], '#') << "wrote past the buffer";
        return result;
    }

    ScratchFolder folder_;
    std::string file_ = folder_ / "zelta.ini";
};

// 60_S and 61_C both name Work; the earlier one wins, although its value is spelled "work".
TEST_F(FindMapSelectorTest, FindsTheFirstEntryNamingTheMap) {
    Install("59_N=Play\n60_S=work\n61_C=Work\n");
    EXPECT_EQ(Find(INDEXBYMAP("Work")), "60_S");
    EXPECT_EQ(Find(INDEXBYMAP("Play")), "59_N");
}

TEST_F(FindMapSelectorTest, NothingFound) {
    struct Case {
        const char* selectors;
        const char* map;
    } cases[] = {
        {"", "Work"},
        {"59_N=Play\n", "Work"},
        {"59_N=Workshop\n", "Work"},
        {"59_N=Wörk\n", "Work"},
    };
    for (const Case& c : cases) {
        Install(c.selectors);
        EXPECT_EQ(Find(INDEXBYMAP(c.map)), "") << c.selectors;
        // Each case needs its own installation, because Install rewrites the file with other
        // selectors.
        UNINSTALL();
    }
}

TEST_F(FindMapSelectorTest, MapZeroLooksForOff) {
    Install("59_N=Work\n62_A=<OFF>\n");
    EXPECT_EQ(Find(0), "62_A");
}

TEST_F(FindMapSelectorTest, KeyNamesTooLongForTheBufferAreSkipped) {
    Install("1234567890_CAS=Work\n30_N=Work\n");
    EXPECT_EQ(Find(INDEXBYMAP("Work")), "30_N");
    // "30_N" needs five bytes with its terminator, so with room for four it is skipped rather than
    // cut.
    EXPECT_EQ(Find(INDEXBYMAP("Work"), 4), "");
}

TEST_F(FindMapSelectorTest, DeadKeyMapsOfSixteenCharactersAreFound) {
    // The first value has one letter more than the map name and must not match as if it were cut
    // to fit. The second differs only in case and does match.
    Install("30_N=+ABCDEFGHIJKLMNOP\n31_N=+abcdefghijklmno\n");
    // Number 0 would make the search look for the off entry instead, so the map must be known
    // first.
    ASSERT_NE(INDEXBYMAP("+ABCDEFGHIJKLMNO"), 0);
    EXPECT_EQ(Find(INDEXBYMAP("+ABCDEFGHIJKLMNO")), "31_N");
}

}  // namespace
}  // namespace zelta::config
