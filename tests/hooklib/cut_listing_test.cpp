// The loader's note of a listing cut by its buffer: the map list and a map's
// key list. The note names the part of the last name that fit and that
// name's position in the listing, so that a tool can find the name as
// written and its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hooklib/core/loader.h"
#include "tests/hooklib/ini_fixture.h"

namespace zelta {
namespace {

struct Seen {
    LoadIssue issue;
    std::string section;
    std::string key;
    int position;
};

class Notes final : public LoadObserver {
  public:
    void Note(const LoadNote& note) override {
        seen.push_back({note.issue, note.section, note.key, note.position});
    }
    std::vector<Seen> seen;
};

std::string Numbered(const char* format, int i) {
    char name[64];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

// 90 names of 17 characters take 1,620 bytes of the 1,616 of the map list.
std::string LongMapList() {
    std::string text = "[MAPS]\n";
    for (int i = 1; i <= 90; ++i) text += Numbered("Map%014d", i) + "=\n";
    return text;
}

// 500 names of 14 characters after "30_N" overfill the 6,528 bytes of a key
// list.
std::string LongKeyList() {
    std::string text = "[MAPS]\nMain=\n[Main]\n30_N=a\n";
    for (int i = 1; i <= 500; ++i) text += Numbered("k%013d", i) + "=x\n";
    return text;
}

TEST(CutListing, TheNoteHasTheCutNameAndItsPosition) {
    struct Case {
        const char* name;
        std::string (*file)();
        LoadIssue issue;
        const char* section;
        std::string written;  // the name in the file
        int position;
    } cases[] = {
        {"map list", LongMapList, LoadIssue::kMapListCut, "MAPS", Numbered("Map%014d", 90), 89},
        // Position 0 is 30_N; 434 names of 15 bytes fit whole, the next is cut.
        {"key list", LongKeyList, LoadIssue::kKeyListCut, "Main", Numbered("k%013d", 435), 435},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MemoryIni ini(c.file());
        MapTable table;
        Notes notes;
        LoadMaps(table, ini.Reader(), &notes);
        ClearMapTable(table);
        StoreMap(table, 0, nullptr);
        const Seen* cut = nullptr;
        for (const Seen& seen : notes.seen) {
            if (seen.issue == c.issue) cut = &seen;
        }
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->section, c.section);
        EXPECT_EQ(cut->position, c.position);
        // What fit of the name: a part of it, not the whole.
        EXPECT_FALSE(cut->key.empty());
        EXPECT_LT(cut->key.size(), c.written.size());
        EXPECT_EQ(c.written.compare(0, cut->key.size(), cut->key), 0) << cut->key;
    }
}

}  // namespace
}  // namespace zelta
