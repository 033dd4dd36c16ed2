// The map tool's commands without the tool: what each writes, what it has
// the library reload, and what it leaves the tool to tell.
#include "editor/commands/map_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/write_failure.h"
#include "tests/commands/library_fixture.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ReadFile;

// Four maps, numbered in MAPS order: Work 1, Play 2, Empty 3, +acute 4. Empty is listed but has no
// section. Selector=legacy in Work is no valid key line, so a copied, renamed or exported Work
// must come out with 30_N and 31_S alone.
constexpr const char* kConfig =
    "[MAPS]\nWork=\nPlay=\nEmpty=\n+acute=\n"
    "[Selectors]\n59_N=Work\n60_N=Play\n"
    "[Work]\n30_N=alpha\nSelector=legacy\n31_S=beta\n"
    "[Play]\n32_N=gamma\n"
    "[+acute]\n30_N=\xE1\n";

// A hand-edited file may give a map two hotkeys.
constexpr const char* kTwoHotkeys =
    "[MAPS]\nWork=\nPlay=\nEmpty=\n+acute=\n"
    "[Selectors]\n59_N=Work\n60_N=Play\n61_N=wORK\n"
    "[Work]\n30_N=alpha\nSelector=legacy\n31_S=beta\n"
    "[Play]\n32_N=gamma\n"
    "[+acute]\n30_N=\xE1\n";

// Counts the failed writes that the configuration operations tell of themselves, by putting its
// own reporter in place during a test. A failure can also come back in the outcome's write_failed,
// so the tests add the two to see how often the user hears of it.
class MapCommandsTest : public CommandsTest {
  protected:
    void SetUp() override {
        CommandsTest::SetUp();
        previous_ = config::SetWriteFailureReporter([this](const char*) { ++told_; });
    }
    void TearDown() override {
        // The lambda holds this, so it has to go before the fixture does: a later failed write
        // would count into a dead object.
        config::SetWriteFailureReporter(std::move(previous_));
        CommandsTest::TearDown();
    }

    int told_ = 0;  // failed writes the configuration operations told of
    config::WriteFailureReporter previous_;
};

// An outcome without a message gives "", so comparing with "" means no message box. An info box
// does not show here.
std::string Text(const Outcome& outcome) {
    return outcome.message ? outcome.message->text : "";
}

// --- The checks between the prompts ---

TEST_F(MapCommandsTest, NamesThatWouldNotReadBackAreRefused) {
    // The table pairs near misses. Section names are matched without regard to letter case, so
    // "selectors" is refused like "MAPS". A space is refused at either end but not inside, as in
    // "two words". A lone "+" is refused, "+grave" is not.
    struct Case {
        const char* name;
        const char* says;  // nullptr: accepted
    } cases[] = {
        {"MAPS", "is a section of the configuration file, not a map."},
        {"selectors", "is a section of the configuration file"},
        {"Zelta", "is a section of the configuration file"},
        {"<off>", "cannot be a map name."},
        {" lead", "cannot be a map name."},
        {"trail ", "cannot be a map name."},
        {"a=b", "cannot be a map name."},
        {"[x]", "cannot be a map name."},
        {";c", "cannot be a map name."},
        {"#c", "cannot be a map name."},
        {"+", "cannot be a map name."},
        {"Fresh", nullptr},
        {"+grave", nullptr},
        {"two words", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = RefuseMapName(c.name);
        EXPECT_FALSE(outcome.info);
        if (c.says == nullptr) {
            EXPECT_FALSE(outcome.Tells());
            continue;
        }
        ASSERT_TRUE(outcome.message);
        EXPECT_EQ(outcome.message->caption, "Mirla - Maptool");
        EXPECT_EQ(outcome.message->buttons, "OK");
        EXPECT_NE(Text(outcome).find(std::string("\"") + c.name + "\" "), std::string::npos)
            << Text(outcome);
        EXPECT_NE(Text(outcome).find(c.says), std::string::npos) << Text(outcome);
    }
}

// Taken: a loaded map in any letter case, and a map MAPS lists beyond the
// 100 that load.
TEST_F(MapCommandsTest, ThatMapExists) {
    // One map more than loads: M101 is in the file, but the library gives it number 0. Only a look
    // into the file can find it taken, while "m50" is matched to M50 in spite of the letter case.
    std::string config = "[MAPS]\n";
    for (int i = 1; i <= 101; ++i) config += "M" + std::to_string(i) + "=\n";
    Open(config);
    ASSERT_EQ(INDEXBYMAP("M101"), 0) << "only 100 maps load";
    struct Case {
        const char* name;
        bool exists;
    } cases[] = {{"M1", true}, {"m50", true}, {"M101", true}, {"M102", false}};
    for (const Case& c : cases) {
        Outcome outcome = RefuseNewMapName(file_, library_, c.name);
        EXPECT_FALSE(outcome.message) << c.name;
        EXPECT_EQ(outcome.info.has_value(), c.exists) << c.name;
        if (c.exists) {
            EXPECT_EQ(*outcome.info, (InfoBoxText{"That map exists!", 1000}));
        }
    }
    EXPECT_TRUE(RefuseNewMapName(file_, library_, "MAPS").message) << "refused as a name first";
}

TEST_F(MapCommandsTest, BadExchangeFilesAreTold) {
    // The length is given because the content holds zero bytes: 8 bytes before the first zero,
    // then 4, then IHDR make 16. Without it the string would end after 8.
    zelta::testing::WriteFile(folder_ / "picture.key",
                              std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    zelta::testing::WriteFile(folder_ / "empty.key", "");
    zelta::testing::WriteFile(folder_ / "notes.key", "Buy milk.\n[Work]\n30_N=x\n");
    zelta::testing::WriteFile(folder_ / "good.key", "[MAPS]\nAlpha=\n[Alpha]\n40_N=one\n");
    // Opening a pipe for reading normally waits for a writer, and none comes here. A check that
    // did so before looking at the kind of file would hang the test.
    ASSERT_EQ(::mkfifo((folder_ / "pipe.key").c_str(), 0644), 0);
    // Import needs a file that lists maps; export also takes a missing or an empty one. Export
    // refuses picture.key and notes.key, whose content is not its own kind. notes.key does have a
    // section [Work] with a key, but without MAPS that does not make it a map.
    struct Case {
        const char* file;
        bool exporting;
        const char* says;  // "": accepted
    } cases[] = {
        {"picture.key", false, "\r\nThis is no map file (it is not text):\r\nshown"},
        {"picture.key", true,
         "\r\nThis is no map file (it is not text); Mirla leaves it alone:\r\nshown"},
        {"empty.key", false, "\r\nThis file is empty; it holds no maps:\r\nshown"},
        {"empty.key", true, ""},
        {"notes.key", false, "\r\nThis file lists no maps (it has no MAPS section):\r\nshown"},
        {"notes.key", true,
         "\r\nThis file lists no maps, so it is no map file; Mirla leaves it alone:\r\nshown"},
        {"pipe.key", false, "\r\nThis is no ordinary file, so it holds no maps:\r\nshown"},
        {"missing.key", false, "\r\nThere is no such file:\r\nshown"},
        {"missing.key", true, ""},
        {"good.key", false, ""},
        {"good.key", true, ""},
    };
    for (const Case& c : cases) {
        const std::string path = folder_ / c.file;
        Outcome outcome =
            c.exporting ? RefuseExportFile(path, "shown") : RefuseImportFile(path, "shown");
        EXPECT_EQ(Text(outcome), c.says) << c.file << " " << c.exporting;
    }
}

TEST_F(MapCommandsTest, MapsWithoutKeysAreRefused) {
    Open(kConfig);
    // The last argument is the verb put into the text. Empty is listed in MAPS without a section,
    // Nowhere is not in the file at all; both count as holding no keys.
    EXPECT_EQ(Text(RefuseEmptyMap(file_, "Empty", "export")),
              "\r\nEmpty holds no keys: there is nothing to export.");
    EXPECT_EQ(Text(RefuseEmptyMap(file_, "Nowhere", "import")),
              "\r\nNowhere holds no keys: there is nothing to import.");
    EXPECT_FALSE(RefuseEmptyMap(file_, "Work", "export").Tells());
}

TEST_F(MapCommandsTest, RemoveAsksFirst) {
    EXPECT_EQ(RemoveQuestion("Work"),
              (MessageBoxText{"Are You Sure ?",
                              "\r\n\r\nYou will permanently lose all the information coded in Work",
                              "Remove,No. Just kidding"}));
}

// --- The commands ---

TEST_F(MapCommandsTest, NewMapComesLast) {
    Open(kConfig, "Play");
    Outcome outcome = NewMap(file_, library_, "Fresh");
    EXPECT_EQ(Keys("MAPS"), (Lines{"Work", "Play", "Empty", "+acute", "Fresh"}));
    EXPECT_FALSE(zelta::testing::HasSection(file_, "Fresh")) << "no section until the first key";
    EXPECT_EQ(INDEXBYMAP("Fresh"), 5);
    // The new map goes behind the others, so Play keeps number 2 and needs no SELECTMAP.
    EXPECT_EQ(library_.calls, Lines{"LOADMAPS"});
    EXPECT_TRUE(outcome.maps_reloaded);
    EXPECT_FALSE(outcome.write_failed);
    EXPECT_EQ(Current(), "Play");
}

// Every Selectors entry naming the map goes with it, so that none revives
// with a later map of the name; afterwards no map is current.
TEST_F(MapCommandsTest, RemoveTakesTheMapFromEveryPlace) {
    // Work is named by 59_N and, as wORK, by 61_N; both go and 60_N stays. No hotkey names +acute,
    // so there the three entries stay. SELECTMAP 0 is called when a map was current, even if it
    // was not the removed one: in the second case Play still exists but is given up.
    struct Case {
        const char* current;
        const char* removed;
        Lines maps;
        Lines selectors;
        Lines calls;
    } cases[] = {
        {"Work", "Work", {"Play", "Empty", "+acute"}, {"60_N"}, {"LOADMAPS", "SELECTMAP 0"}},
        {"Play",
         "+acute",
         {"Work", "Play", "Empty"},
         {"59_N", "60_N", "61_N"},
         {"LOADMAPS", "SELECTMAP 0"}},
        {nullptr, "Work", {"Play", "Empty", "+acute"}, {"60_N"}, {"LOADMAPS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        // Each case starts afresh: the file is whole again and the record of calls is empty, as
        // the exact comparison of the calls below needs.
        Open(kTwoHotkeys, c.current);
        Outcome outcome = RemoveMap(file_, library_, c.removed);
        EXPECT_EQ(Keys("MAPS"), c.maps);
        EXPECT_FALSE(zelta::testing::HasSection(file_, c.removed));
        EXPECT_EQ(Keys("Selectors"), c.selectors);
        EXPECT_EQ(library_.calls, c.calls);
        EXPECT_EQ(GETSELECTED(), 0);
        EXPECT_TRUE(outcome.maps_reloaded);
        EXPECT_FALSE(outcome.write_failed);
    }
}

TEST_F(MapCommandsTest, RenameTakesEveryHotkeyAlong) {
    Open(kTwoHotkeys);
    Outcome outcome = RenameMap(file_, library_, "Work", "Job");
    EXPECT_EQ(Keys("MAPS"), (Lines{"Play", "Empty", "+acute", "Job"}));
    EXPECT_EQ(Keys("Job"), (Lines{"30_N", "31_S"})) << "only valid key lines";
    EXPECT_EQ(Value("Job", "31_S"), "beta");
    EXPECT_FALSE(zelta::testing::HasSection(file_, "Work"));
    EXPECT_EQ(Value("Selectors", "59_N"), "Job");
    // 61_N said wORK; it is found in spite of the letter case and gets the new name as given.
    EXPECT_EQ(Value("Selectors", "61_N"), "Job");
    EXPECT_EQ(Value("Selectors", "60_N"), "Play");
    EXPECT_EQ(library_.calls, Lines{"LOADMAPS"}) << "no map was current";
    EXPECT_TRUE(outcome.maps_reloaded);
    EXPECT_FALSE(outcome.write_failed);
}

// The renamed map goes to the end of the map order; the current map stays
// the one it was, whether it is the renamed map or one after it.
TEST_F(MapCommandsTest, RenameKeepsTheCurrentMap) {
    // A rename moves the map to number 4 and the ones behind it up by one. With Work renamed, Play
    // goes from 2 to 1, Empty to 2, +acute to 3, and Job is 4. The current map is selected by
    // number, so SELECTMAP is needed when that number changes. With Empty renamed and Work
    // current, Work keeps 1 and the call is left out.
    struct Case {
        const char* current;
        const char* renamed;
        const char* current_after;
        Lines calls;
    } cases[] = {
        {"Work", "Work", "Job", {"LOADMAPS", "SELECTMAP 4"}},
        {"Play", "Work", "Play", {"LOADMAPS", "SELECTMAP 1"}},
        {"Work", "Empty", "Work", {"LOADMAPS"}},
        {"Empty", "Empty", "Job", {"LOADMAPS", "SELECTMAP 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " " + c.renamed);
        Open(kConfig, c.current);
        RenameMap(file_, library_, c.renamed, "Job");
        EXPECT_EQ(Current(), c.current_after);
        EXPECT_EQ(library_.calls, c.calls);
    }
}

// A dead-key map's name has 16 characters: Remove and Rename take it whole
// (a name cut to 15 would name another section).
TEST_F(MapCommandsTest, SixteenCharacterNamesAreTakenWhole) {
    // A plus and fifteen letters. The other map has the same name without the last letter, so a
    // name cut by one would hit a section that really exists, and the checks on 30_N and 31_N
    // would show it.
    constexpr const char* kLong = "+abcdefghijklmno";
    Open(std::string("[MAPS]\nWork=\n") + kLong + "=\n+abcdefghijklmn=\n" + "[Selectors]\n62_N=" +
         kLong + "\n[" + kLong + "]\n30_N=x\n" + "[+abcdefghijklmn]\n31_N=y\n");
    RenameMap(file_, library_, kLong, "Accents");
    EXPECT_EQ(Keys("MAPS"), (Lines{"Work", "+abcdefghijklmn", "Accents"}));
    EXPECT_EQ(Keys("Accents"), Lines{"30_N"});
    EXPECT_EQ(Value("Selectors", "62_N"), "Accents");
    EXPECT_EQ(Keys("+abcdefghijklmn"), Lines{"31_N"}) << "the 15-character one stays";
    RemoveMap(file_, library_, "Accents");
    CopyMap(file_, library_, "+abcdefghijklmn", "Copied");
    EXPECT_EQ(Keys("MAPS"), (Lines{"Work", "+abcdefghijklmn", "Copied"}));
    EXPECT_TRUE(Keys("Selectors").empty());
    EXPECT_EQ(Keys("Copied"), Lines{"31_N"});
}

TEST_F(MapCommandsTest, RenamedEmptyMapStaysAMap) {
    Open(kConfig);
    // Empty has no section, so there are no key lines whose copying could bring the new name into
    // the file. The MAPS entry has to be written for its own sake.
    RenameMap(file_, library_, "Empty", "Void");
    EXPECT_EQ(Keys("MAPS"), (Lines{"Work", "Play", "+acute", "Void"}));
    EXPECT_NE(INDEXBYMAP("Void"), 0);
}

TEST_F(MapCommandsTest, CopyGetsNoSelector) {
    Open(kConfig);
    // No hotkey comes along in either form: 59_N goes on naming Work, and the Selector line in
    // Work's section is left out of the copy.
    Outcome outcome = CopyMap(file_, library_, "Work", "Work 2");
    EXPECT_EQ(Keys("MAPS"), (Lines{"Work", "Play", "Empty", "+acute", "Work 2"}));
    EXPECT_EQ(Keys("Work 2"), (Lines{"30_N", "31_S"}));
    EXPECT_EQ(Keys("Work"), (Lines{"30_N", "Selector", "31_S"})) << "the original stays";
    EXPECT_EQ(Keys("Selectors"), (Lines{"59_N", "60_N"}));
    EXPECT_EQ(library_.calls, Lines{"LOADMAPS"});
    EXPECT_TRUE(outcome.maps_reloaded);
}

TEST_F(MapCommandsTest, ImportCopiesTheValidKeysWithoutSelectors) {
    Open(kConfig);
    const std::string exchange = folder_ / "shared.key";
    // MAPS lists Zulu first although its section comes last, so ImportableMaps must take its order
    // from MAPS. 61_N=Alpha is the exchange file's own hotkey, and "not a key" is no valid key
    // line; neither may arrive.
    zelta::testing::WriteFile(exchange,
                              "[MAPS]\nZulu=\nAlpha=\n[Selectors]\n61_N=Alpha\n"
                              "[Alpha]\n40_N=one\nnot a key=x\n41_CA=two\\ words\n"
                              "[Zulu]\n42_N=z\n");
    EXPECT_EQ(ImportableMaps(exchange), (Lines{"Zulu", "Alpha"}));
    Outcome outcome = ImportMap(file_, library_, exchange, "Alpha", "Greek");
    EXPECT_EQ(Keys("MAPS").back(), "Greek");
    EXPECT_EQ(Keys("Greek"), (Lines{"40_N", "41_CA"}));
    EXPECT_EQ(Value("Greek", "41_CA"), "two\\ words") << "still in stored form";
    EXPECT_EQ(Keys("Selectors"), (Lines{"59_N", "60_N"}));
    EXPECT_NE(INDEXBYMAP("Greek"), 0);
    EXPECT_EQ(library_.calls, Lines{"LOADMAPS"});
    EXPECT_TRUE(outcome.maps_reloaded);
}

TEST_F(MapCommandsTest, ExportReloadsOnlyIntoTheConfigurationItself) {
    Open(kConfig);
    const std::string before = ReadFile(file_);
    const std::string exchange = folder_ / "target.key";
    // The target already has a Work, with a key that the configuration's Work lacks. Export
    // replaces the section: after a merge 99_N would still be there.
    zelta::testing::WriteFile(exchange,
                              "[MAPS]\nOld=\nWork=\n[Old]\n50_N=old\n[Work]\n99_N=stale\n");
    Outcome outcome = ExportMap(file_, library_, "Work", exchange, "Work");
    EXPECT_EQ(zelta::testing::Keys(exchange, "MAPS"), (Lines{"Old", "Work"}));
    EXPECT_EQ(zelta::testing::Keys(exchange, "Work"), (Lines{"30_N", "31_S"}));
    EXPECT_EQ(zelta::testing::Keys(exchange, "Old"), Lines{"50_N"});
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_TRUE(library_.calls.empty());
    EXPECT_FALSE(outcome.maps_reloaded);

    // Source and target are now the same file, so the library's maps are out of date after the
    // write. The calls were empty until here, so the one LOADMAPS belongs to this export.
    outcome = ExportMap(file_, library_, "Work", file_, "Shadow");
    EXPECT_EQ(Keys("Shadow"), (Lines{"30_N", "31_S"}));
    EXPECT_NE(INDEXBYMAP("Shadow"), 0);
    EXPECT_EQ(library_.calls, Lines{"LOADMAPS"});
    EXPECT_TRUE(outcome.maps_reloaded);
}

// --- A file that cannot be written ---

// A full disk fails every write: the file keeps every map, and the notice
// comes exactly once, from the command or from the operation it called.
TEST_F(MapCommandsTest, WriteFailuresAreToldOnceAndLoseNothing) {
    const std::string exchange = folder_ / "shared.key";
    zelta::testing::WriteFile(exchange, "[MAPS]\nAlpha=\n[Alpha]\n40_N=a\n");
    struct Case {
        const char* name;
        std::function<Outcome()> run;
    } cases[] = {
        {"New Map", [&] { return NewMap(file_, library_, "Fresh"); }},
        {"Remove", [&] { return RemoveMap(file_, library_, "Work"); }},
        {"Rename", [&] { return RenameMap(file_, library_, "Work", "Job"); }},
        {"Copy", [&] { return CopyMap(file_, library_, "Work", "Job"); }},
        {"Import", [&] { return ImportMap(file_, library_, exchange, "Alpha", "Job"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kConfig);
        const std::string before = ReadFile(file_);
        told_ = 0;
        Outcome outcome;
        {
            // kConfig is longer than 64 bytes, so the file cannot be written anew in full. The
            // block lifts the limit before the checks and before the next Open.
            FileSizeLimit full(64);
            outcome = c.run();
        }
        EXPECT_EQ(told_ + (outcome.write_failed ? 1 : 0), 1);
        EXPECT_EQ(ReadFile(file_), before);
        EXPECT_NE(INDEXBYMAP("Work"), 0);
        // The reload comes after a failure too, so that the library shows what the file really
        // holds.
        EXPECT_TRUE(outcome.maps_reloaded);
    }
}

// The disk fills up after the new name's MAPS entry: the copy's key lines do
// not arrive, while deleting the old map would still work. The old map must
// stay, and the user must hear of it.
TEST_F(MapCommandsTest, RenameWhoseCopyFailsHalfWayKeepsTheMap) {
    Open(kConfig, "Work");
    const std::string before = ReadFile(file_);
    Outcome outcome;
    {
        // "Job=\n" is 5 bytes, so the MAPS entry just fits and nothing of the new section does.
        FileSizeLimit limit(before.size() + 5);  // room for "Job=\n"
        outcome = RenameMap(file_, library_, "Work", "Job");
    }
    EXPECT_EQ(told_ + (outcome.write_failed ? 1 : 0), 1) << "the notice comes once";
    // The Selector line shows that the old section was left as it was: one put together again from
    // copied key lines would lack it.
    EXPECT_EQ(Keys("Work"), (Lines{"30_N", "Selector", "31_S"}));
    EXPECT_EQ(Value("Selectors", "59_N"), "Work");
    EXPECT_NE(INDEXBYMAP("Work"), 0);
    // Work was number 1 and still is, so there is nothing to select again.
    EXPECT_EQ(library_.calls, Lines{"LOADMAPS"});
}

}  // namespace
}  // namespace zelta::app::testing
