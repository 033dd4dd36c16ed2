// Reading values, numbers and listings through the profile functions.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile/line_scan.h"
#include "platform/profile/profile.h"
#include "platform/profile/snapshot_builder.h"
#include "tests/profile/test_support.h"

namespace zelta::profile {
namespace {

using testing::ScratchFolder;
using testing::WriteBytes;

using namespace std::string_literals;

// Reads profile files in two ways: through the GetPrivateProfile functions on files written to a
// scratch folder, and through snapshots made by Open or SnapshotBuilder::Build. The table tests
// take one case struct at a time, write its file, read it back and compare the result. The
// comparison tests read the same generated bytes again with ReadPlainly into plain lists and maps,
// which then serve as the expected result for the snapshot's lookups, listings and views. The
// random generators start from fixed seeds, so their number sequence is the same on each run.
struct ValueCase {
    const char* name;
    // A std::string and not a char pointer, because a case may hold a zero byte in the middle of
    // its file.
    std::string file;
    const char* section;
    const char* key;
    std::string expected;  // "<default>" when the default must come back
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileReadValueTest : public ::testing::TestWithParam<ValueCase> {};

// The default "<default>" differs from the value of each key that is present, so a key that is
// present but empty can be told from one that is missing.
TEST_P(ProfileReadValueTest, ReadsWhatTheFileHolds) {
    const ValueCase& c = GetParam();
    ScratchFolder folder;
    std::string path = folder / "read.ini";
    WriteBytes(path, c.file);
    char out[256];
    int copied =
        GetPrivateProfileString(c.section, c.key, "<default>", out, sizeof out, path.c_str());
    // Building the string from the returned count checks count and bytes together: a count one too
    // high would bring the closing zero into the comparison.
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(copied)), c.expected);
    // The closing zero is written but not counted, so it stands at index copied.
    EXPECT_EQ(out[copied], '\0');
}

// Some cases fix a choice between two plausible readings. In HeaderWithoutBracket the line "[T"
// still opens section T, so k gives 2 and not 1. In SectionsOfOneNameReadAsOne the search for b
// passes over b=9 under T and goes on under the later [s], giving 2. In OnlyAtoZFold the bytes E4
// and C4 stay different names, since folding stops at the letters A to Z. The s suffix in
// ZeroByteEndsValue keeps the bytes behind the zero in the file; a plain literal would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadValueTest,
    ::testing::Values(
        ValueCase{"Plain", "[S]\nk=v\n", "S", "k", "v"},
        ValueCase{"NamesIgnoreCase", "[Maps]\nKey=v\n", "MAPS", "kEY", "v"},
        ValueCase{"OnlyAtoZFold", "[\xE4]\nk=v\n", "\xC4", "k", "<default>"},
        ValueCase{"BlanksAroundEverything", "  [ S ]\n \t k \t= \t v w \t\n", "S", "k", "v w"},
        ValueCase{"QueryNamesTrimmed", "[S]\nk=v\n", " S\t", " k ", "v"},
        ValueCase{"CrLf", "[S]\r\nk=v\r\nj=w\r\n", "S", "k", "v"},
        ValueCase{"NoFinalLineBreak", "[S]\nk=v", "S", "k", "v"},
        ValueCase{"ValueHoldsEquals", "[S]\nk=a=b\n", "S", "k", "a=b"},
        ValueCase{"EmptyValueIsPresent", "[S]\nk=\n", "S", "k", ""},
        ValueCase{"MissingKey", "[S]\nk=v\n", "S", "x", "<default>"},
        ValueCase{"MissingSection", "[S]\nk=v\n", "T", "k", "<default>"},
        ValueCase{"KeyOfOtherSection", "[S]\nk=v\n[T]\nj=w\n", "T", "k", "<default>"},
        ValueCase{"FirstLineOfTwiceWrittenKey", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        ValueCase{"SectionsOfOneNameReadAsOne", "[S]\na=1\n[T]\nb=9\n[s]\nb=2\n", "S", "b", "2"},
        ValueCase{"SemicolonComment", "[S]\n;k=v\n", "S", ";k", "<default>"},
        ValueCase{"HashComment", "[S]\n  #k=v\n", "S", "#k", "<default>"},
        ValueCase{"KeyBeforeAnySection", "k=v\n[S]\n", "S", "k", "<default>"},
        ValueCase{"LineWithoutEquals", "[S]\nk\n", "S", "k", "<default>"},
        ValueCase{"HeaderWithoutBracket", "[S]\nk=1\n[T\nk=2\n", "T", "k", "2"},
        ValueCase{"HeaderWithTrailingText", "[S] tail\nk=v\n", "S", "k", "v"},
        ValueCase{"ByteOrderMark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        ValueCase{"HighBytesKept", "[S\xE9]\nk\xFC=\xE9\x80\xFF\n", "S\xE9", "k\xFC",
                  "\xE9\x80\xFF"},
        ValueCase{"ZeroByteEndsValue", "[S]\nk=ab\0cd\n"s, "S", "k", "ab"},
        ValueCase{"CarriageReturnInsideKept", "[S]\nk=a\rb\n", "S", "k", "a\rb"},
        ValueCase{"CarriageReturnEndsFile", "[S]\nk=v\r", "S", "k", "v"},
        ValueCase{"EmptySectionName", "[]\nk=v\n", "", "k", "v"}),
    [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
    // Counts the closing zero, so capacity 6 leaves room for five bytes of text.
    int capacity;
    std::string expected;
};

// The value has six bytes: capacity 6 gives "abcde" and capacity 7 is the first that holds all of
// it. Capacity 1 has room for the closing zero alone and gives an empty string.
TEST(ProfileReadValue, CutsToCapacityMinusOne) {
    ScratchFolder folder;
    std::string path = folder / "cut.ini";
    WriteBytes(path, "[S]\nk=abcdef\n");
    for (const CutCase& c : {CutCase{1, ""}, CutCase{2, "a"}, CutCase{6, "abcde"},
                             CutCase{7, "abcdef"}, CutCase{50, "abcdef"}}) {
        // Longer than the largest capacity tried, 50, so that the byte just behind the announced
        // buffer belongs to the string and can be looked at.
        std::string out(64, 'x');
        int copied = GetPrivateProfileString("S", "k", "", out.data(), c.capacity, path.c_str());
        // Takes one byte more than was copied, so the closing zero is compared as well.
        EXPECT_EQ(out.substr(0, static_cast<std::size_t>(copied) + 1), c.expected + '\0')
            << "capacity " << c.capacity;
        EXPECT_EQ(out[static_cast<std::size_t>(c.capacity)], 'x') << "wrote past capacity";
        // The key is absent here, and the default has the same six bytes as the value, so it must
        // be cut at the same places.
        int by_default =
            GetPrivateProfileString("S", "none", "abcdef", out.data(), c.capacity, path.c_str());
        EXPECT_EQ(std::string(out.data(), static_cast<std::size_t>(by_default)), c.expected);
    }
}

// A null default counts as an empty string, and an empty or null path is treated like a file that
// is not there.
TEST(ProfileReadValue, NullDefaultAndMissingFileGiveEmptyOrDefault) {
    ScratchFolder folder;
    std::string missing = folder / "missing.ini";
    // Filled beforehand, so that the empty string expected below must have been written by the
    // call.
    char out[16] = "junk";
    EXPECT_EQ(GetPrivateProfileString("S", "k", nullptr, out, sizeof out, missing.c_str()), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", out, sizeof out, missing.c_str()), 4);
    EXPECT_STREQ(out, "dflt");
    EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", out, sizeof out, ""), 4);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", out, sizeof out, nullptr), 4);
    // Without a buffer, or with a capacity of zero, there is no room even for the closing zero,
    // and the result is 0 although a default was given.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", nullptr, 16, missing.c_str()), 0);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", out, 0, missing.c_str()), 0);
}

struct ListCase {
    int capacity;
    std::string expected;  // the bytes up to and with the closing zero(s)
    // The returned count takes in the zero behind each name but not the last closing zero: 6 for
    // the full listing of seven bytes.
    int result;
};

// Keys "ab" and "cd": the full listing is "ab\0cd\0\0", seven bytes.
TEST(ProfileListKeys, CutsToCapacityLikeTheListingContract) {
    ScratchFolder folder;
    std::string path = folder / "list.ini";
    WriteBytes(path, "[S]\nab=1\ncd=2\n");
    // A listing that does not fit is cut to capacity - 2 bytes and closed with two zeros, even in
    // the middle of a name. Capacity 6 keeps "ab\0c" and returns 4; capacity 5 keeps "ab\0" and
    // returns 3; capacity 2 has room for the two zeros only and returns 0.
    for (const ListCase& c :
         {ListCase{64, "ab\0cd\0\0"s, 6}, ListCase{7, "ab\0cd\0\0"s, 6},
          ListCase{6, "ab\0c\0\0"s, 4}, ListCase{5, "ab\0\0\0"s, 3}, ListCase{4, "ab\0\0"s, 2},
          ListCase{3, "a\0\0"s, 1}, ListCase{2, "\0\0"s, 0}}) {
        std::string out(80, 'x');
        int copied =
            GetPrivateProfileString("S", nullptr, "", out.data(), c.capacity, path.c_str());
        EXPECT_EQ(copied, c.result) << "capacity " << c.capacity;
        // Only the first expected.size() bytes are compared, since what lies behind them in the
        // buffer is not part of the listing.
        EXPECT_EQ(out.substr(0, c.expected.size()), c.expected) << "capacity " << c.capacity;
        EXPECT_EQ(out[static_cast<std::size_t>(c.capacity)], 'x') << "wrote past capacity";
    }
}

struct ListingCase {
    const char* name;
    std::string file;
    const char* section;  // nullptr lists the sections
    // Each name with its own zero, but without the zero that closes the whole listing.
    std::string expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ListingCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileListingTest : public ::testing::TestWithParam<ListingCase> {};

// The default has no part in a listing: a missing or empty section must give an empty result and
// not "ignored".
TEST_P(ProfileListingTest, ListsInFileOrder) {
    const ListingCase& c = GetParam();
    ScratchFolder folder;
    std::string path = folder / "list.ini";
    WriteBytes(path, c.file);
    char out[256];
    int copied =
        GetPrivateProfileString(c.section, nullptr, "ignored", out, sizeof out, path.c_str());
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(copied)), c.expected);
    EXPECT_EQ(out[copied], '\0');
    // In a listing with names the last counted byte is the zero of the last name, so together with
    // the zero at index copied the listing ends in two. An empty listing has no byte before index
    // 0 to look at.
    if (copied > 0) {
        EXPECT_EQ(out[copied - 1], '\0');
    }
}

// Repeated names keep the place and spelling of their first line: k=1, K=2, j=3 lists k and then
// j. Sections of one name are listed together, so a and b come from two separate [S] blocks and
// the second a adds nothing. In SectionNames the key line before the first header does not show
// up, and [maps] is taken as MAPS again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileListingTest,
    ::testing::Values(
        ListingCase{"FileOrder", "[MAPS]\nWork=\nhome=\nA=\n", "maps", "Work\0home\0A\0"s},
        ListingCase{"MissingSection", "[MAPS]\nWork=\n", "Other", ""},
        ListingCase{"EmptySection", "[MAPS]\n[Other]\nk=v\n", "MAPS", ""},
        ListingCase{"OnlyKeyLines", "[S]\n; c=1\n\njunk\nk=v\n#h=2\n", "S", "k\0"s},
        ListingCase{"KeyWrittenTwiceListedOnce", "[S]\nk=1\nK=2\nj=3\n", "S", "k\0j\0"s},
        ListingCase{"SectionsOfOneName", "[S]\na=1\n[T]\nx=1\n[S]\nb=1\na=2\n", "S", "a\0b\0"s},
        ListingCase{"NamesTrimmed", "[S]\n  a  = 1\n\tb\t=2\n", "S", "a\0b\0"s},
        ListingCase{"SectionNames", "k=v\n[MAPS]\n[Work]\n[maps]\n[ZELTA]\n", nullptr,
                    "MAPS\0Work\0ZELTA\0"s}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntCase {
    const char* name;
    const char* line;  // the whole entry line, or "" for none
    int expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const IntCase& c, std::ostream* os) {
    *os << c.name;
}

class ProfileReadIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileReadIntTest, ReadsSigned16BitDecimal) {
    const IntCase& c = GetParam();
    ScratchFolder folder;
    std::string path = folder / "int.ini";
    WriteBytes(path, std::string("[S]\n") + c.line + "\n");
    // The default -7 is expected only where the key is missing. An entry that is there but holds
    // no number must give 0, and the two outcomes would look alike with a default of 0.
    EXPECT_EQ(GetPrivateProfileInt("S", "k", -7, path.c_str()), c.expected);
}

// Reading skips leading blanks, takes an optional sign and stops at the first character that is
// not a digit, so 0x1F gives 0 and "1 2" gives 1. Numbers out of range stop at the nearest limit
// instead of wrapping: 32768 becomes 32767 and -32769 becomes -32768. The limit goes by the value
// and not by the count of digits, as the long run of zeros before 255 shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadIntTest,
    ::testing::Values(IntCase{"Plain", "k=3", 3}, IntCase{"RightAligned", "k= 3", 3},
                      IntCase{"TabAndSpaces", "k=\t  42", 42}, IntCase{"Negative", "k=-12", -12},
                      IntCase{"Plus", "k=+7", 7}, IntCase{"StopsAtOtherCharacter", "k=12abc", 12},
                      IntCase{"StopsAtInnerSpace", "k=1 2", 1}, IntCase{"NoDigits", "k=abc", 0},
                      IntCase{"SignOnly", "k=-", 0}, IntCase{"EmptyValue", "k=", 0},
                      IntCase{"Hexadecimal", "k=0x1F", 0}, IntCase{"Largest", "k=32767", 32767},
                      IntCase{"Smallest", "k=-32768", -32768},
                      IntCase{"AboveRange", "k=32768", 32767},
                      IntCase{"BelowRange", "k=-32769", -32768},
                      IntCase{"HugeNumber", "k=99999999999999999999999", 32767},
                      IntCase{"LeadingZeros", "k=000000000000000000000255", 255},
                      IntCase{"MissingKey", "j=5", -7}, IntCase{"KeyCaseIgnored", "K=5", 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileReadInt, MissingFileGivesDefault) {
    ScratchFolder folder;
    EXPECT_EQ(GetPrivateProfileInt("ZELTA", "ShowWindow", 2, (folder / "none.ini").c_str()), 2);
    // A null key asks ReadString-style calls for a listing, but a number has no such form, so null
    // names simply give the default.
    EXPECT_EQ(GetPrivateProfileInt("ZELTA", nullptr, 2, (folder / "none.ini").c_str()), 2);
    EXPECT_EQ(GetPrivateProfileInt(nullptr, "x", 2, (folder / "none.ini").c_str()), 2);
}

TEST(ProfileSnapshot, KeepsLineNumbersAndUnparsedLines) {
    ScratchFolder folder;
    std::string path = folder / "snap.ini";
    WriteBytes(path, "stray=1\n; note\n[S]\r\n\r\nk = v\r\njunk\r\n[T]\r\nj=w");
    std::shared_ptr<const Snapshot> snapshot = Open(path.c_str());
    ASSERT_TRUE(snapshot->exists());
    ASSERT_EQ(snapshot->sections().size(), 2u);
    EXPECT_EQ(snapshot->sections()[0].name, "S");
    EXPECT_EQ(snapshot->sections()[0].line, 3);
    const Entry* entry = snapshot->FindEntry("s", "K");
    // Has to stop the test on null, because the next lines read through the pointer.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, "k");
    EXPECT_EQ(entry->value, "v");
    EXPECT_EQ(entry->line, 5);
    EXPECT_EQ(snapshot->FindEntry("T", "j")->line, 8);
    using Lines = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(snapshot->unparsed(), (Lines{{1, "stray=1"}, {6, "junk"}}));
    EXPECT_EQ(snapshot->FindSection("U"), nullptr);
    EXPECT_EQ(snapshot->FindSection(nullptr), nullptr);
    EXPECT_EQ(snapshot->FindEntry("S", nullptr), nullptr);
    // The entry exists with the value "v", which has no digits, so the result is 0 and not the
    // default 9.
    EXPECT_EQ(snapshot->ReadInt("S", "k", 9), 0);
}

TEST(ProfileSnapshot, MissingFileDoesNotExist) {
    ScratchFolder folder;
    std::shared_ptr<const Snapshot> snapshot = Open((folder / "none.ini").c_str());
    EXPECT_FALSE(snapshot->exists());
    EXPECT_TRUE(snapshot->sections().empty());
    EXPECT_FALSE(Open(folder.path().c_str())->exists()) << "a folder is no file";
    EXPECT_FALSE(Open("")->exists());
}

// Every read of every name a damaged file holds stays inside its buffer,
// terminates it and reports what it copied.
void ExpectSafeReads(const Snapshot& snapshot) {
    // Capacity 1 has room for the terminator alone and 2 only for the two zeros of a cut listing,
    // so these are the sizes where an error of one byte shows.
    for (int capacity : {1, 2, 3, 80, 6528}) {
        // Filled with a byte other than zero, so the terminator found below must come from the
        // call.
        std::string sections(static_cast<std::size_t>(capacity), '\x01');
        int length = snapshot.ReadString(nullptr, nullptr, "", sections.data(), capacity);
        ASSERT_GE(length, 0);
        ASSERT_LT(length, capacity);
        ASSERT_EQ(sections[static_cast<std::size_t>(length)], '\0');
    }
    std::string sections(1 << 20, '\0');
    int length = snapshot.ReadString(nullptr, nullptr, "", sections.data(), 1 << 20);
    // Steps from name to name by its length plus its zero. The returned count is the end of the
    // walk, as it covers each name's zero but not the closing one.
    for (int at = 0; at < length;) {
        const char* section = sections.data() + at;
        at += static_cast<int>(std::strlen(section)) + 1;
        std::string keys(1 << 20, '\0');
        int keys_length = snapshot.ReadString(section, nullptr, "", keys.data(), 1 << 20);
        for (int k = 0; k < keys_length;) {
            const char* key = keys.data() + k;
            k += static_cast<int>(std::strlen(key)) + 1;
            // Small, so that long values must be cut; 80 is also the bound checked on the count
            // below.
            char value[80];
            int copied = snapshot.ReadString(section, key, "", value, sizeof value);
            ASSERT_LT(copied, 80);
            ASSERT_EQ(value[copied], '\0');
            // The number itself does not matter here; the call is made to run the number reader
            // over whatever bytes the value holds.
            snapshot.ReadInt(section, key, 0);
        }
    }
}

// A file read the plain way, line after line into lists, as the snapshot
// must read it however it keeps it.
struct PlainReading {
    // Owns the entries and sections that the maps below point into. It must not grow once they are
    // filled, or their pointers would dangle.
    std::vector<Section> sections;
    std::vector<std::pair<int, std::string>> unparsed;
    std::string section_list;                      // as listed: each name once
    std::map<std::string, std::string> key_lists;  // by folded section name
    // Holds the empty section name too, although section_list leaves it out.
    std::map<std::string, const Section*> first;   // by folded section name
    std::map<std::pair<std::string, std::string>, const Entry*> entries;  // first of each key
};

// Folds only a to z and leaves other bytes as they are, whatever the locale: "kEy" becomes "KEY",
// while a byte such as E4 stays.
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

// Works in two passes: the first collects sections and lines, the second builds the listings and
// maps from the finished list.
void ReadPlainly(std::string_view bytes, PlainReading& plain) {
    int number = 0;
    for (const ScannedLine& line : ScanLines(SkipByteOrderMark(bytes))) {
        // Counts each scanned line, whatever its kind, so comments and blank lines move the
        // numbers on. The first line is 1.
        ++number;
        if (line.kind == LineKind::kSection) {
            plain.sections.push_back({std::string(line.name), number, {}});
        } else if (line.kind == LineKind::kEntry && !plain.sections.empty()) {
            plain.sections.back().entries.push_back(
                {std::string(line.name), std::string(line.value), number});
        } else if (line.kind == LineKind::kEntry || line.kind == LineKind::kOther) {
            // An entry gets here only when no section has been opened yet.
            plain.unparsed.emplace_back(number, std::string(line.text));
        }
    }
    // Runs after the list is complete, because it stores addresses of its elements, and a later
    // push_back could move them.
    for (const Section& section : plain.sections) {
        std::string name = Folded(section.name);
        // emplace keeps the first section of a name and reports false for later ones, so each name
        // is listed once in its first spelling. It comes before the test for an empty name so that
        // such a section can still be looked up; in a listing, an empty name would look like the
        // end.
        if (plain.first.emplace(name, &section).second && !section.name.empty()) {
            plain.section_list += section.name + '\0';
        }
        for (const Entry& entry : section.entries) {
            // The map key is section name and key name together, so a key repeated in a later
            // section of the same name is not added again, and the first line wins.
            if (plain.entries.emplace(std::pair(name, Folded(entry.key)), &entry).second) {
                plain.key_lists[name] += entry.key + '\0';
            }
        }
    }
}

// A listing cut as the contract says: whole with its closing zero when it
// fits, else capacity - 2 bytes of it and two zeros.
std::string CutListing(const std::string& list, int capacity) {
    // Needs a capacity of at least 2: with less, room - 2 below would wrap around, as the type is
    // unsigned.
    auto room = static_cast<std::size_t>(capacity);
    // For "ab\0cd\0", six bytes, capacity 7 is the first that holds the list and its closing zero.
    // An empty list gives two zeros and not one.
    if (list.size() + 1 <= room) return list.empty() ? std::string(2, '\0') : list + '\0';
    return list.substr(0, room - 2) + std::string(2, '\0');
}

void ExpectListing(const Snapshot& snapshot, const char* section, const std::string& list) {
    // The sizes around list.size() meet the edge from both sides: size is one byte too small, and
    // size + 1 is the first that fits.
    for (int capacity :
         {2, 3, 4, 7, static_cast<int>(list.size()), static_cast<int>(list.size()) + 1,
          static_cast<int>(list.size()) + 2, 4096}) {
        // A short or empty list makes some of these sizes 0 or 1, which CutListing cannot handle.
        if (capacity < 2) continue;
        // One byte longer than announced; the extra byte must keep its filling.
        std::string out(static_cast<std::size_t>(capacity) + 1, '\x7F');
        int length = snapshot.ReadString(section, nullptr, "", out.data(), capacity);
        std::string expected = CutListing(list, capacity);
        bool fits = list.size() + 1 <= static_cast<std::size_t>(capacity);
        ASSERT_EQ(length, fits ? static_cast<int>(list.size()) : capacity - 2) << capacity;
        ASSERT_EQ(out.substr(0, expected.size()), expected) << "capacity " << capacity;
        ASSERT_EQ(out[static_cast<std::size_t>(capacity)], '\x7F') << "wrote past the buffer";
    }
}

void ExpectSameEntry(const Entry* got, const Entry* expected) {
    // Leaves only this helper when it fails. The caller goes on, which is why the random loops ask
    // HasFatalFailure at the end of a round.
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->key, expected->key);
    EXPECT_EQ(got->value, expected->value);
    EXPECT_EQ(got->line, expected->line);
}

// Whatever the snapshot keeps, every way of reading it gives what the plain
// reading gives: sections of one name read as one, the first line of a key
// winning, listings in file order and cut as the contract says.
TEST(ProfileSnapshot, ReadsAsThePlainReading) {
    std::mt19937 random(20261224);
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = testing::RandomFile(random);
        // Puts the round and the file's bytes into each failure message, so the file can be
        // rebuilt from the test output.
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << ::testing::PrintToString(bytes));
        PlainReading plain;
        ReadPlainly(bytes, plain);
        auto snapshot = SnapshotBuilder::Build(bytes, true);

        ASSERT_EQ(snapshot->unparsed(), plain.unparsed);
        ASSERT_EQ(snapshot->sections().size(), plain.sections.size());
        for (std::size_t i = 0; i < plain.sections.size(); ++i) {
            const Section& got = snapshot->sections()[i];
            ASSERT_EQ(got.name, plain.sections[i].name);
            ASSERT_EQ(got.line, plain.sections[i].line);
            ASSERT_EQ(got.entries.size(), plain.sections[i].entries.size());
            for (std::size_t e = 0; e < got.entries.size(); ++e) {
                ExpectSameEntry(&got.entries[e], &plain.sections[i].entries[e]);
            }
        }
        ExpectListing(*snapshot, nullptr, plain.section_list);
        for (const auto& [name, section] : plain.first) {
            // Asked for in another letter case and with blanks around.
            std::string asked = " " + Folded(name) + "\t";
            // Must find the first section of the name, with only the entries under that one
            // header; joining sections of one name happens in listings and key lookups.
            const Section* found = snapshot->FindSection(asked.c_str());
            ASSERT_NE(found, nullptr) << name;
            EXPECT_EQ(found->line, section->line);
            EXPECT_EQ(found->entries.size(), section->entries.size());
            // A section without entries has no list in the map yet; the subscript then makes an
            // empty one, which is the right expectation.
            ExpectListing(*snapshot, asked.c_str(), plain.key_lists[name]);
        }
        for (const auto& [names, entry] : plain.entries) {
            ExpectSameEntry(snapshot->FindEntry(names.first.c_str(), names.second.c_str()), entry);
            // The comparison below is with the whole value, so it counts on generated values of
            // fewer than 256 bytes.
            char value[256];
            snapshot->ReadString(names.first.c_str(), names.second.c_str(), "<none>", value,
                                 sizeof value);
            EXPECT_EQ(std::string(value), entry->value);
        }
        EXPECT_EQ(snapshot->FindEntry("S", "never-a-key"), nullptr);
        EXPECT_EQ(snapshot->FindSection("never-a-section"), nullptr);
        // An ASSERT inside a helper returns from the helper alone. Without this line the loop
        // would go on and report further rounds.
        if (HasFatalFailure()) return;
    }
}

// The line of the plain reading's section that holds entry.
int HeaderOf(const PlainReading& plain, const Entry* entry) {
    for (const Section& section : plain.sections) {
        // Finds the section by the entry's address and not by its text, since equal lines may
        // stand in several sections. Sections without entries are passed over first, because
        // front() and back() are undefined on an empty vector.
        if (!section.entries.empty() && entry >= &section.entries.front() &&
            entry <= &section.entries.back()) {
            return section.line;
        }
    }
    // Line numbers start at 1, so 0 cannot be mistaken for a header.
    return 0;
}

// The views over a snapshot's bytes show what the lists made of them show:
// each line's place, and for each key line whether readers see it and where
// they find its key instead.
TEST(ProfileSnapshot, ViewsReadAsThePlainReading) {
    std::mt19937 random(20261225);
    for (int round = 0; round < 1500; ++round) {
        // Every third file long enough for names of many keys and sections,
        // which the snapshot keeps otherwise than names of few, and for line
        // numbers counted from the last one kept.
        std::string bytes = testing::RandomFile(random);
        // Rounds 0, 3, 6 and so on get 40 more pieces. They are joined without a line break
        // between them, so the end of one piece may run into the start of the next.
        for (int part = 0; round % 3 == 0 && part < 40; ++part)
            bytes += testing::RandomFile(random);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << ::testing::PrintToString(bytes));
        PlainReading plain;
        ReadPlainly(bytes, plain);
        auto snapshot = SnapshotBuilder::Build(bytes, true);

        ASSERT_EQ(snapshot->UnparsedCount(), plain.unparsed.size());
        for (std::size_t i = 0; i < plain.unparsed.size(); ++i) {
            LineView line = snapshot->UnparsedAt(i);
            ASSERT_EQ(line.line, plain.unparsed[i].first);
            ASSERT_EQ(line.text, plain.unparsed[i].second);
        }
        ASSERT_EQ(snapshot->SectionCount(), plain.sections.size());
        for (std::size_t i = 0; i < plain.sections.size(); ++i) {
            const Section& expected = plain.sections[i];
            SectionView got = snapshot->SectionAt(i);
            ASSERT_EQ(got.name, expected.name);
            ASSERT_EQ(got.line, expected.line);
            ASSERT_EQ(got.entries, expected.entries.size());
            std::string name = Folded(expected.name);
            std::string asked = " " + name + "\t";
            const Section* first = plain.first.at(name);
            // The distance from the start of the list is the section's index. Later sections of
            // the same name must also lead to the index of the first.
            ASSERT_EQ(snapshot->FindSectionNumber(asked.c_str()),
                      static_cast<std::size_t>(first - plain.sections.data()));
            for (std::size_t e = 0; e < got.entries; ++e) {
                EntryView entry = snapshot->EntryAt(i, e);
                ASSERT_EQ(entry.key, expected.entries[e].key);
                ASSERT_EQ(entry.value, expected.entries[e].value);
                ASSERT_EQ(entry.line, expected.entries[e].line);
                // The entry that readers get for this key, which may stand in an earlier section
                // of the same name.
                const Entry* seen = plain.entries.at({name, Folded(entry.key)});
                // Compares addresses, so a second line with the same key and value does not pass
                // for the first.
                ASSERT_EQ(entry.first_of_key, seen == &expected.entries[e]);
                KeyPlace place = snapshot->FirstLineOfKey(i, e);
                ASSERT_EQ(place.line, seen->line);
                ASSERT_EQ(place.header, HeaderOf(plain, seen));
            }
        }
        for (const auto& [names, entry] : plain.entries) {
            ExpectSameEntry(snapshot->FindEntry(names.first.c_str(), names.second.c_str()), entry);
            char value[256];
            snapshot->ReadString(names.first.c_str(), names.second.c_str(), "<none>", value,
                                 sizeof value);
            ASSERT_EQ(std::string(value), entry->value);
        }
        for (const auto& [name, section] : plain.first) {
            ExpectListing(*snapshot, name.c_str(), plain.key_lists[name]);
            EXPECT_EQ(snapshot->FindEntry(name.c_str(), "never-a-key"), nullptr);
        }
        // An unknown or null name gives the section count, one past the last valid index, so a
        // caller has to compare before using the number with SectionAt.
        EXPECT_EQ(snapshot->FindSectionNumber("never-a-section"), snapshot->SectionCount());
        EXPECT_EQ(snapshot->FindSectionNumber(nullptr), snapshot->SectionCount());
        if (HasFatalFailure()) return;
    }
}

TEST(ProfileHostileFile, RandomBytesReadSafely) {
    std::mt19937 random(7);
    const std::string alphabet = "[]=;# \t\r\n\0aAzZ\x80\xFF";
    for (int round = 0; round < 500; ++round) {
        // From 0 to 599 bytes, so the empty file can come up as well.
        std::string bytes(random() % 600, '\0');
        for (char& c : bytes) {
            c = random() % 3 ? alphabet[random() % alphabet.size()] : static_cast<char>(random());
        }
        SCOPED_TRACE(::testing::PrintToString(bytes));
        // Built straight from memory without a file. The temporary snapshot pointer lives until
        // the call has returned, so the reference passed on stays valid.
        ExpectSafeReads(*SnapshotBuilder::Build(bytes, true));
    }
}

TEST(ProfileHostileFile, HugeLinesAndNoLineBreaks) {
    ScratchFolder folder;
    std::string path = folder / "huge.ini";
    std::string huge_value(8 << 20, 'v');
    // A value of 8 MiB, then a line of 1 MiB of opening brackets, and at last a second [S] whose
    // key line has no line break.
    WriteBytes(path, "[S]\nk=" + huge_value + "\n" + std::string(1 << 20, '[') + "\n[S]\nj=1");
    char out[80];
    // The value is cut to the 80-byte buffer less its terminator.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", out, sizeof out, path.c_str()), 79);
    // j stands under the second [S], so the search has to get past both long lines.
    EXPECT_EQ(GetPrivateProfileString("S", "j", "", out, sizeof out, path.c_str()), 1);
    ExpectSafeReads(*Open(path.c_str()));
    // Replacing the huge value with a short one must leave the rest of the file readable: k now
    // gives five bytes, and j is still found behind the bracket line.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "short", path.c_str()));
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", out, sizeof out, path.c_str()), 5);
    EXPECT_EQ(GetPrivateProfileString("S", "j", "", out, sizeof out, path.c_str()), 1);
}

}  // namespace
}  // namespace zelta::profile
