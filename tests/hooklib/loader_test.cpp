/*
 * Loads maps from ini text held in memory and checks the bytes built from it, the lookups in them
 * and the problems reported on the way. Loaded runs LoadMaps in its constructor, so a test states
 * its config and then reads the table and the notes. A map string starts with byte 1, and an entry
 * adds the scan plus 1, the modifier bits plus 8, the text and a closing 1. Slot 0 holds the
 * selectors under the name <off>; the maps follow from slot 1 in the order of [MAPS].
 */
#include "hooklib/core/loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hooklib/ini_fixture.h"

namespace zelta {
namespace {

class Notes final : public LoadObserver {
  public:
    // Flattens a note to issue:section:key, so that comparing one vector checks the number, kind
    // and order of the notes.
    void Note(const LoadNote& note) override {
        seen.push_back(std::to_string(static_cast<int>(note.issue)) + ":" + note.section + ":" +
                       note.key);
    }
    std::vector<std::string> seen;
};

// Gives a word for a null map, so that a missing one shows as a mismatch instead of a crash.
std::string Bytes(const MapString* map) {
    return map == nullptr ? "<null>"
                          : std::string(reinterpret_cast<const char*>(map->bytes), map->length);
}

struct Loaded {
    explicit Loaded(const std::string& text) : ini(text) { LoadMaps(table, ini.Reader(), &notes); }
    ~Loaded() {
        ClearMapTable(table);
        StoreMap(table, 0, nullptr);
    }
    testing::MemoryIni ini;
    MapTable table;
    Notes notes;
};

TEST(LoadMaps, BuildsMapStringsInSectionOrder) {
    Loaded l("[MAPS]\nA=\n[A]\n30_S=a\\sb\nSelector=x\n");
    ASSERT_EQ(l.table.count, 1);
    EXPECT_STREQ(l.table.names[0], "<off>");
    EXPECT_STREQ(l.table.names[1], "A");
    // 30_S is stored as 30 + 1 and 1 + 8. The literal is split because the a after \x09 would
    // otherwise be read as a hex digit.
    EXPECT_EQ(Bytes(l.table.maps[1]), std::string("\x01\x1f\x09"
                                                  "a b\x01",
                                                  7));
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"3:A:Selector"}));
}

// A map without a section and one with an empty section give three bytes of 1; a section with
// nothing but invalid keys gives one. Find(0, 0) looks for 1, 1, 8, which begins like the longer
// marker and must not match it.
TEST(LoadMaps, EmptyAndInvalidSectionsGiveTheirMarkers) {
    Loaded l("[MAPS]\nNoSection=\nInvalid=\nEmpty=\n[Invalid]\nfoo=bar\n30=x\n[Empty]\n");
    ASSERT_EQ(l.table.count, 3);
    EXPECT_EQ(Bytes(l.table.maps[1]), "\x01\x01\x01");
    EXPECT_EQ(Bytes(l.table.maps[2]), "\x01");
    EXPECT_EQ(Bytes(l.table.maps[3]), "\x01\x01\x01");
    for (unsigned i = 1; i <= 3; ++i) EXPECT_EQ(l.table.maps[i]->Find(0, 0), nullptr);
}

TEST(LoadMaps, MissingFileOrMapsSectionLoadsNoMaps) {
    Loaded empty("");
    EXPECT_EQ(empty.table.count, 0);
    // This table does not belong to a Loaded, so the test has to release it by hand.
    MapTable missing;
    LoadMaps(missing, SnapshotReader(*profile::MissingFileSnapshot()));
    EXPECT_EQ(missing.count, 0);
    EXPECT_STREQ(missing.names[0], "<off>");
    ClearMapTable(missing);
    StoreMap(missing, 0, nullptr);
    Loaded no_maps("[Selectors]\n30_CA=X\n");
    EXPECT_EQ(no_maps.table.count, 0);
    EXPECT_STREQ(no_maps.table.names[0], "<off>");
    EXPECT_NE(no_maps.table.maps[0]->Find(30, 6), nullptr);
}

TEST(LoadMaps, TakesTheFirstHundredNames) {
    std::string text = "[MAPS]\n";
    for (int i = 1; i <= 101; ++i) text += "m" + std::to_string(i) + "=\n";
    Loaded l(text);
    EXPECT_EQ(l.table.count, 100);
    EXPECT_STREQ(l.table.names[100], "m100");
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"1:MAPS:m101"}));
}

TEST(LoadMaps, FirstOfTwoKeysForOneCombinationWins) {
    Loaded l("[MAPS]\nA=\n[A]\n30_S=first\n030_S=second\n");
    const std::uint8_t* text = l.table.maps[1]->Find(30, 1);
    ASSERT_NE(text, nullptr);
    // The text ends at a byte 1 inside the map string and not at a null, so the length is given.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), 5), "first");
    // 030_S decodes to the same 31 and 9. Its entry stays in the bytes, but Find stops at the
    // earlier one.
    EXPECT_EQ(Bytes(l.table.maps[1]), std::string("\x01\x1f\x09"
                                                  "first\x01\x1f\x09"
                                                  "second\x01"));
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"8:A:030_S"}));
}

// Byte 1 separates entries, so a 1 made by an escape has to end the text, as a 0 does. A tab, byte
// 9, is kept.
TEST(LoadMaps, ControlBytesFromDigitEscapesEndTheText) {
    Loaded l("[MAPS]\nA=\n[A]\n30_N=ab\\001cd\n31_N=x\\000y\n32_N=\\009tab\n");
    EXPECT_EQ(Bytes(l.table.maps[1]), std::string("\x01\x1f\x08"
                                                  "ab\x01\x20\x08"
                                                  "x\x01\x21\x08"
                                                  "\ttab\x01"));
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"6:A:30_N", "6:A:31_N"}));
}

// The key byte is the scan plus 1, and 256 does not fit in a byte.
TEST(LoadMaps, ScanByte255IsSkipped) {
    Loaded l("[MAPS]\nA=\n[A]\n255_N=x\n30_N=y\n");
    EXPECT_EQ(Bytes(l.table.maps[1]), std::string("\x01\x1f\x08y\x01"));
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"4:A:255_N"}));
}

TEST(LoadMaps, LongValuesAreCutTo79) {
    std::string value(100, 'v');
    Loaded l("[MAPS]\nA=\n[A]\n30_N=" + value + "\n");
    EXPECT_EQ(l.table.maps[1]->length, 1u + 2 + 79 + 1);
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"5:A:30_N"}));
}

TEST(LoadMaps, FullMapKeepsWhatFitsAndNeverOverflows) {
    // Each entry takes 3 + 79 bytes: 39 fit in 3,267 bytes, the 40th does not.
    std::string text = "[MAPS]\nA=\n[A]\n";
    for (int scan = 1; scan <= 60; ++scan)
        text += std::to_string(scan) + "_N=" + std::string(79, 'x') + "\n";
    Loaded l(text);
    const MapString* map = l.table.maps[1];
    EXPECT_LE(map->length + 1u, kMapCapacity);
    EXPECT_NE(map->Find(39, 0), nullptr);
    EXPECT_EQ(map->Find(40, 0), nullptr);
    // Scans 40 to 60 find no room, which makes 21 notes.
    EXPECT_EQ(l.notes.seen.size(), 21u);
    EXPECT_EQ(l.notes.seen.front(), "7:A:40_N");
}

TEST(LoadMaps, TheLastEntryFitsToTheByteOrNotAtAll) {
    // 39 entries of 3 + 79 bytes after the leading byte leave 68 of 3,267: an
    // entry of 64 characters with its 3 bytes and the terminator fills them.
    struct Case {
        std::size_t length;
        bool fits;
    } cases[] = {{64, true}, {65, false}};
    for (const Case& c : cases) {
        std::string text = "[MAPS]\nA=\n[A]\n";
        for (int scan = 1; scan <= 39; ++scan) {
            text += std::to_string(scan) + "_N=" + std::string(79, 'x') + "\n";
        }
        text += "40_N=" + std::string(c.length, 'y') + "\n";
        Loaded l(text);
        const MapString* map = l.table.maps[1];
        EXPECT_EQ(map->Find(40, 0) != nullptr, c.fits) << c.length;
        // A refused entry leaves no part behind: the length stays at 1 + 39 * 82 = 3,199, and the
        // terminator makes it 3,200.
        EXPECT_EQ(map->length + 1u, c.fits ? kMapCapacity : 1 + 39 * 82 + 1) << c.length;
        EXPECT_EQ(l.notes.seen.size(), c.fits ? 0u : 1u) << c.length;
    }
}

// Rewriting the ini changes nothing until a slot is reloaded: slot 1 keeps its old text to the
// end, although the ini now says otherwise. Reloading slot 2 while it is current does not change
// the selection.
TEST(LoadAMap, ReloadsOneSlotAndLeavesTheRest) {
    Loaded l("[MAPS]\nA=\nB=\n[Selectors]\n2_CA=A\n[A]\n30_N=a\n[B]\n30_N=b\n");
    l.table.current = 2;
    l.ini.Write("[MAPS]\nA=\nB=\n[Selectors]\n3_CA=B\n[A]\n30_N=changed\n[B]\n30_N=b2\n");
    LoadAMap(l.table, 0, l.ini.Reader());
    EXPECT_EQ(l.table.maps[0]->Find(2, 6), nullptr);
    EXPECT_NE(l.table.maps[0]->Find(3, 6), nullptr);
    EXPECT_EQ(Bytes(l.table.maps[1]), std::string("\x01\x1f\x08"
                                                  "a\x01"));
    LoadAMap(l.table, 2, l.ini.Reader());
    EXPECT_EQ(Bytes(l.table.maps[2]), std::string("\x01\x1f\x08"
                                                  "b2\x01"));
    EXPECT_EQ(l.table.current, 2);
}

TEST(LoadMaps, LongSelectorTargetIsNoted) {
    Loaded l("[MAPS]\nA=\n[Selectors]\n30_CA=abcdefghijklmnopq\n");
    EXPECT_EQ(l.notes.seen, (std::vector<std::string>{"9:Selectors:30_CA"}));
}

TEST(MapString, FindMatchesAPlainSearchOfTheBytes) {
    // The index must find exactly what a search for 1, key byte, modifier
    // byte finds first, for every combination.
    Loaded l(
        "[MAPS]\nA=\n[A]\n30_N=a\n30_S=b\n31_N=\\030\\009\n157_CAS=z\n30_N=dup\n2_N=\n254_A=x\n");
    const MapString* map = l.table.maps[1];
    std::string bytes = Bytes(map);
    // Scan 255 is left out, as it has no key byte. The text of 31_N holds bytes 30 and 9, the pair
    // of 29_S, which must not be found because no 1 stands before them.
    for (unsigned scan = 0; scan < 255; ++scan) {
        for (unsigned m = 0; m < 8; ++m) {
            std::string needle = {'\x01', static_cast<char>(scan + 1), static_cast<char>(m + 8)};
            std::size_t at = bytes.find(needle);
            const std::uint8_t* found = map->Find(static_cast<std::uint8_t>(scan), m);
            if (at == std::string::npos) {
                EXPECT_EQ(found, nullptr) << scan << "_" << m;
            } else {
                // The result points into the map's own bytes, past the 1 and the key and modifier
                // bytes, so it is valid only as long as that map string.
                EXPECT_EQ(found, map->bytes + at + 3) << scan << "_" << m;
            }
        }
    }
}

}  // namespace
}  // namespace zelta

namespace zelta {
namespace {

TEST(CollectChars, MarksExactlyTheBytesOfLoadedTexts) {
    Loaded l(
        "[MAPS]\nA=\nB=\n[Selectors]\n2_CA=zzz\n[A]\n30_N=\\233x\n200_CAS=\n[B]\n31_S=\\128\n");
    CollectChars(l.table);
    std::string marked;
    for (unsigned b = 0; b < 256; ++b) {
        // The set has one bit per byte value: 233 is 29 * 8 + 1, so it is bit 1 of chars[29].
        // Walking upwards collects the marked bytes in ascending order.
        if ((l.table.chars[b >> 3] >> (b & 7)) & 1u) marked += static_cast<char>(b);
    }
    // Texts of the maps only: not key or modifier bytes, not selector targets.
    EXPECT_EQ(marked, std::string("x\x80\xe9"));
}

}  // namespace
}  // namespace zelta
