// The main window's key commands without the window: what each writes, what
// it has the library reload, and what it leaves the window to show.
#include "editor/commands/key_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "tests/commands/library_fixture.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ReadFile;
using Parts = std::vector<ViewPart>;

// Must equal what Value() returns for a key the file lacks, because the tables compare the two
// directly to show that an entry is gone.
constexpr const char* kMissing = "<missing>";
// Scan codes in decimal, the way the file's keys spell them: kT with modifier index 0 is the entry
// 20_N, with index 3 it is 20_CS.
constexpr std::uint8_t kA = 30, kS = 31, kE = 18, kT = 20, kG = 34, kF1 = 59, kF2 = 60, kF3 = 61,
                       kF5 = 63;

// The cases below lean on this layout. Work is listed first, so a change to it shows as LOADAMAP
// 1. A already has a text in Work, F1 and F2 select Work and Play, and T, G, F3 and F5 are free.
// The text on 18_N of +acute is a single byte, not UTF-8.
constexpr const char* kConfig =
    "[MAPS]\nWork=\nPlay=\n+acute=\n"
    "[Selectors]\n59_N=Work\n60_N=Play\n"
    "[Work]\n30_N=alpha\n31_S=two\\swords\n18_N=+acute,'\n"
    "[Play]\n31_N=beta\n"
    "[+acute]\n18_N=\xE9\n";

// Gives "" when the command left no message, so a table can state "no message box" as an empty
// caption without touching an empty optional.
std::string Caption(const Outcome& outcome) {
    return outcome.message ? outcome.message->caption : "";
}

// A test calls Open() first, which writes the file, installs the library on it and picks the
// current map. It then runs a command and compares three results: the entries in the file, the
// reloads noted in library_.calls, and the Outcome the window would act on.
class KeyCommandsTest : public CommandsTest {
  protected:
    // Reads the file, not the library's memory. The lines are sorted as text because a moved
    // hotkey may land anywhere in the section, so expected lists must be written in sorted order
    // too.
    Lines Selectors() {
        Lines lines;
        for (const std::string& key : Keys("Selectors")) {
            lines.push_back(key + "=" + Value("Selectors", key.c_str()));
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

// --- Add ---

TEST_F(KeyCommandsTest, Add) {
    // 70 + 15 = 85 characters, none of them a space or backslash, so nothing grows when stored and
    // the text is simply cut after 79. The last six, "ABCDEF", are lost without a message.
    const std::string long_text = std::string(70, 'x') + "123456789ABCDEF";
    const std::string cut_text = std::string(70, 'x') + "123456789";
    // 79 characters, 3 of them spaces: 82 once escaped.
    const std::string too_long = std::string(38, 'x') + "   " + std::string(38, 'y');
    // stored is checked in the file and typed through the library, so a case fails if the write
    // happened but the reload did not. An empty calls list also means that the command must leave
    // the file untouched.
    struct Case {
        const char* name;
        const char* current;
        EditedKey key;
        std::string text;
        const char* key_code;
        std::string stored;  // kMissing: deleted
        std::string typed;   // by the key afterwards
        Lines calls;
        Parts refresh;
        const char* caption;
    } cases[] = {
        {"new key",
         "Work",
         {kT, 0},
         "hello world",
         "20_N",
         "hello\\sworld",
         "hello world",
         {"LOADAMAP 1"},
         {ViewPart::kKeyLists},
         ""},
        {"change",
         "Work",
         {kA, 0},
         "omega",
         "30_N",
         "omega",
         "omega",
         {"LOADAMAP 1"},
         {ViewPart::kKeyLists},
         ""},
        {"backslash",
         "Work",
         {kG, 0},
         "a\\b",
         "34_N",
         "a\\\\b",
         "a\\b",
         {"LOADAMAP 1"},
         {ViewPart::kKeyLists},
         ""},
        {"modifiers",
         "Work",
         {kT, 3},
         "x",
         "20_CS",
         "x",
         "",
         {"LOADAMAP 1"},
         {ViewPart::kKeyLists},
         ""},
        {"empty text deletes",
         "Work",
         {kA, 0},
         "",
         "30_N",
         kMissing,
         "",
         {"LOADAMAP 1"},
         {ViewPart::kKeyLists},
         ""},
        {"cut to 79",
         "Work",
         {kT, 0},
         long_text,
         "20_N",
         cut_text,
         cut_text,
         {"LOADAMAP 1"},
         {ViewPart::kKeyLists},
         ""},
        {"stored form too long",
         "Work",
         {kA, 0},
         too_long,
         "30_N",
         "alpha",
         "alpha",
         {},
         {},
         "Text too long"},
        {"no map", nullptr, {kT, 0}, "text", "20_N", kMissing, "", {}, {}, ""},
        {"no key", "Work", {0, 0}, "text", "0_N", kMissing, "", {}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh start for every case: it writes kConfig again and empties the call list, so
        // neither the last case's entry nor the library's own start-up counts against this one.
        Open(kConfig, c.current);
        const std::string before = ReadFile(file_);
        Outcome outcome = AddAssignment(file_, library_, c.key, c.text.c_str());
        EXPECT_EQ(Value("Work", c.key_code), c.stored);
        // TypedFor() presses the key without modifiers, so it would not reach an entry such as
        // 20_CS. For that case the file alone is compared.
        if (c.key.modifier_index == 0) {
            EXPECT_EQ(TypedFor(c.key.scan), c.typed);
        }
        EXPECT_EQ(library_.calls, c.calls);
        EXPECT_EQ(outcome.refresh, c.refresh);
        EXPECT_EQ(Caption(outcome), c.caption);
        EXPECT_FALSE(outcome.write_failed);
        EXPECT_FALSE(outcome.text) << "the text field keeps what was typed";
        // The refusals (stored form too long, no map, no key) must keep the file byte for byte,
        // not just the one entry looked up above.
        if (c.calls.empty()) {
            EXPECT_EQ(ReadFile(file_), before);
        }
    }
}

TEST_F(KeyCommandsTest, TooLongTellsWhy) {
    Open(kConfig, "Work");
    // 40 spaces are well under 79 as typed, but each is stored as two characters, which makes 80,
    // one more than fits.
    Outcome outcome = AddAssignment(file_, library_, {kA, 0}, (std::string(40, ' ')).c_str());
    // Asserts instead of expecting, since the next check dereferences the message.
    ASSERT_TRUE(outcome.message);
    EXPECT_EQ(*outcome.message,
              (MessageBoxText{"Text too long",
                              "\r\nThis replacement text cannot be stored: each space and each "
                              "backslash counts twice, and the stored text holds at most 79 "
                              "characters.\r\n\r\nNothing was changed.",
                              "OK"}));
}

// --- Make Map Selector ---

TEST_F(KeyCommandsTest, MakeMapSelector) {
    // A map has one hotkey and a hotkey one map. Giving F3 to Work drops 59_N; giving it F2
    // overwrites Play's entry and drops 59_N as well, which leaves Play without a hotkey. With no
    // map current the key is stored as <off>.
    struct Case {
        const char* name;
        const char* current;
        std::uint8_t scan;
        Lines selectors;
        Parts refresh;
    } cases[] = {
        {"moves the map's hotkey",
         "Work",
         kF3,
         {"60_N=Play", "61_N=Work"},
         {ViewPart::kKeyLists, ViewPart::kSelectorLabel}},
        {"steals another map's hotkey",
         "Work",
         kF2,
         {"60_N=Work"},
         {ViewPart::kKeyLists, ViewPart::kSelectorLabel}},
        {"the same key again",
         "Work",
         kF1,
         {"59_N=Work", "60_N=Play"},
         {ViewPart::kKeyLists, ViewPart::kSelectorLabel}},
        {"no map current",
         nullptr,
         kF5,
         {"59_N=Work", "60_N=Play", "63_N=<off>"},
         {ViewPart::kKeyLists, ViewPart::kSelectorLabel}},
        {"no key: only the label",
         "Work",
         0,
         {"59_N=Work", "60_N=Play"},
         {ViewPart::kSelectorLabel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kConfig, c.current);
        Outcome outcome = MakeMapSelector(file_, library_, {c.scan, 0});
        EXPECT_EQ(Selectors(), c.selectors);
        EXPECT_EQ(outcome.refresh, c.refresh);
        EXPECT_FALSE(outcome.write_failed);
        // Without a key nothing is written or reloaded and the text field stays as it is. There is
        // also no hotkey to press, so the remaining checks are skipped.
        if (c.scan == 0) {
            EXPECT_TRUE(library_.calls.empty());
            EXPECT_FALSE(outcome.text);
            continue;
        }
        // Map 0 stands for the Selectors section here, so the hotkeys are read again without
        // reloading the maps.
        EXPECT_EQ(library_.calls, Lines{"LOADAMAP 0"});
        EXPECT_EQ(outcome.text, std::optional<std::string>(kSelectorText));
        // The library switches with the new hotkey at once.
        TypedFor(c.scan);
        // F2 used to select Play, so finding Work after pressing it shows that the new entry is in
        // force. For <off> the selection ends at map 0, which Current() gives as "".
        EXPECT_EQ(Current(), c.current == nullptr ? "" : c.current);
    }
}

// The new hotkey goes in before the old one goes: when only the new one
// cannot be written (the file may not grow, but it may shrink), the map
// keeps its old hotkey.
TEST_F(KeyCommandsTest, MakeMapSelectorKeepsTheOldHotkeyWhenTheNewCannotBeWritten) {
    Open(kConfig, "Work");
    const std::string before = ReadFile(file_);
    Outcome outcome;
    {
        FileSizeLimit limit(before.size());
        outcome = MakeMapSelector(file_, library_, {kF3, 0});
    }
    EXPECT_TRUE(outcome.write_failed);
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_EQ(Value("Selectors", "59_N"), "Work");
}

// --- Remove ---

TEST_F(KeyCommandsTest, RemoveTakesTheSelectorFirstThenTheAssignment) {
    // A has two roles here: it selects Play and it types alpha in Work. That is what lets the
    // steps show which one goes first.
    Open("[MAPS]\nWork=\nPlay=\n[Selectors]\n30_N=Play\n59_N=Work\n[Work]\n30_N=alpha\n", "Work");
    // The steps build on each other: the file is opened once, and each Remove finds what the
    // previous one left. Their order must not change.
    struct Step {
        const char* name;
        const char* selector;
        const char* assignment;
        Lines calls;
        Parts refresh;
    } steps[] = {
        {"the selector",
         kMissing,
         "alpha",
         {"LOADAMAP 0"},
         {ViewPart::kSelectorLabel, ViewPart::kKeyLists, ViewPart::kCurrentKey}},
        {"the assignment",
         kMissing,
         kMissing,
         {"LOADAMAP 1"},
         {ViewPart::kKeyLists, ViewPart::kCurrentKey}},
        {"nothing left",
         kMissing,
         kMissing,
         {"LOADAMAP 1"},
         {ViewPart::kKeyLists, ViewPart::kCurrentKey}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared by hand, since Open() does not run between the steps and the calls would
        // otherwise pile up.
        library_.calls.clear();
        Outcome outcome = RemoveAssignment(file_, library_, {kA, 0});
        EXPECT_EQ(Value("Selectors", "30_N"), step.selector);
        EXPECT_EQ(Value("Work", "30_N"), step.assignment);
        // The third step finds nothing to delete, yet still reloads the map and does not count as
        // a failed write.
        EXPECT_EQ(library_.calls, step.calls);
        EXPECT_EQ(outcome.refresh, step.refresh);
        EXPECT_FALSE(outcome.write_failed);
    }
    EXPECT_EQ(Value("Selectors", "59_N"), "Work");
    EXPECT_EQ(TypedFor(kA), "");
}

// Selectors do not belong to the current map, so F2 loses its entry for Play although map 0 is
// selected and there is no assignment to look for.
TEST_F(KeyCommandsTest, RemoveWithoutAMapStillRemovesASelector) {
    Open(kConfig);
    RemoveAssignment(file_, library_, {kF2, 0});
    EXPECT_EQ(Selectors(), Lines{"59_N=Work"});
    EXPECT_EQ(library_.calls, Lines{"LOADAMAP 0"});
}

// --- Kill ---

TEST_F(KeyCommandsTest, KillMayAskOnlyWithAMapAndAKey) {
    struct Case {
        const char* current;
        std::uint8_t scan;
        bool may;
    } cases[] = {{"Work", kG, true}, {nullptr, kG, false}, {"Work", 0, false}};
    for (const Case& c : cases) {
        Open(kConfig, c.current);
        // The scan code is converted to int because a std::uint8_t would be printed as a
        // character.
        EXPECT_EQ(CanMakeDeadKey(library_, {c.scan, 0}), c.may) << int{c.scan};
    }
}

// The text splits at its first comma, so "+acute,a,b" keeps "a,b" as the default. The name is cut
// to 15 characters and the default to 62; with the plus and the comma that makes 1 + 15 + 1 + 62 =
// 79, the most a stored text holds. Text without a leading plus offers two empty fields.
TEST_F(KeyCommandsTest, KillOffersTheDeadKeysParts) {
    const std::string long_default(70, 'd');
    struct Case {
        const char* name;
        std::string text;
        DeadKeyOffer offer;
    } cases[] = {
        {"name and default", "+acute,'", {"acute", "'"}},
        {"no default", "+acute", {"acute", ""}},
        {"default with a comma", "+acute,a,b", {"acute", "a,b"}},
        {"name longer than a map name", "+abcdefghijklmnopqrs,x", {"abcdefghijklmno", "x"}},
        {"default longer than ASKDEAD holds",
         "+a," + long_default,
         {"a", long_default.substr(0, 62)}},
        {"only the plus", "+", {"", ""}},
        {"no name", "+,x", {"", "x"}},
        {"no dead key", "plain", {"", ""}},
        {"empty", "", {"", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OfferDeadKey(c.text.c_str()), c.offer) << c.name;
    }
}

// Spaces around the name go before it is stored, and 17 letters are cut to 15. The plus is added
// by the command, so the typed name does not carry it.
TEST_F(KeyCommandsTest, KillMakesADeadKey) {
    struct Case {
        const char* name;
        std::string typed_name;
        std::string default_text;
        const char* map;     // listed in MAPS afterwards
        const char* stored;  // the key's text
    } cases[] = {
        {"name and default", "grave", "`", "+grave", "+grave,`"},
        {"no default", "grave", "", "+grave", "+grave"},
        {"spaces around the name", "  grave ", "`", "+grave", "+grave,`"},
        {"name cut to 15", "abcdefghijklmnopq", "x", "+abcdefghijklmno", "+abcdefghijklmno,x"},
        {"an existing map", "acute", "'", "+acute", "+acute,'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kConfig, "Work");
        Outcome outcome = MakeDeadKey(file_, library_, {kG, 0}, c.typed_name, c.default_text);
        // An empty value means the map is listed, as MAPS entries have nothing after the equals
        // sign; an absent one would give kMissing.
        EXPECT_EQ(Value("MAPS", c.map), "");
        Lines maps = Keys("MAPS");
        // Naming an existing map, as with acute, must reuse its entry and not list it twice.
        EXPECT_EQ(std::count(maps.begin(), maps.end(), c.map), 1);
        EXPECT_EQ(Value("Work", "34_N"), c.stored);
        EXPECT_EQ(outcome.text, std::optional<std::string>(c.stored));
        // The order shows two stages: map 1 is reloaded for the key's new text, then all maps are
        // loaded so that the new one gets an index, which INDEXBYMAP confirms below.
        EXPECT_EQ(library_.calls, (Lines{"LOADAMAP 1", "LOADMAPS"}));
        EXPECT_EQ(outcome.refresh, (Parts{ViewPart::kKeyLists, ViewPart::kAll}));
        EXPECT_FALSE(outcome.Tells());
        EXPECT_FALSE(outcome.write_failed);
        EXPECT_NE(INDEXBYMAP(c.map), 0);
    }
}

TEST_F(KeyCommandsTest, NewDeadKeyTypesItsDefaultBeforeAKeyTheMapLacks) {
    Open(kConfig, "Work");
    MakeDeadKey(file_, library_, {kG, 0}, "grave", "`");
    // The order of these two presses matters. G types nothing itself but leaves the library
    // waiting in +grave. That map has no entry for A, so the next press gives the default "`"
    // followed by alpha from Work.
    EXPECT_EQ(TypedFor(kG), "");
    EXPECT_EQ(TypedFor(kA), "`alpha");
}

// A comma in the name would end it early when the text is split again, and an equals sign would
// end the key in MAPS. The last case fits 79 characters as typed, but its 30 spaces count twice,
// which makes 109.
TEST_F(KeyCommandsTest, KillRefusesWhatCannotBeStored) {
    struct Case {
        std::string name;
        std::string default_text;
        const char* caption;  // "": nothing happens, and nothing is said
    } cases[] = {
        {"a=b", "", "Bad map name"},
        {"a,b", "", "Bad map name"},
        {"[x]", "", "Bad map name"},
        {"", "x", ""},
        {"   ", "x", ""},
        {"abcdefghijklmno", std::string(30, ' ') + std::string(32, 'x'), "Text too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kConfig, "Work");
        const std::string before = ReadFile(file_);
        Outcome outcome = MakeDeadKey(file_, library_, {kG, 0}, c.name, c.default_text);
        EXPECT_EQ(Caption(outcome), c.caption);
        // The refusal has to come before the first write; otherwise MAPS could list a dead key map
        // that no key leads to.
        EXPECT_EQ(ReadFile(file_), before);
        EXPECT_TRUE(library_.calls.empty());
        EXPECT_TRUE(outcome.refresh.empty());
        EXPECT_FALSE(outcome.text);
    }
}

// --- A file that cannot be written ---

TEST_F(KeyCommandsTest, WriteFailuresAskForTheNoticeAndLoseNothing) {
    // Remove appears twice because its target depends on the key: F2 has a selector in kConfig,
    // while A has none, so there the assignment is what would go.
    struct Command {
        const char* name;
        std::uint8_t scan;
        std::function<Outcome(EditedKey)> run;
    } commands[] = {
        {"Add", kA,
         [this](EditedKey key) { return AddAssignment(file_, library_, key, "changed"); }},
        {"Make Map Selector", kF3,
         [this](EditedKey key) { return MakeMapSelector(file_, library_, key); }},
        {"Remove a selector", kF2,
         [this](EditedKey key) { return RemoveAssignment(file_, library_, key); }},
        {"Remove an assignment", kA,
         [this](EditedKey key) { return RemoveAssignment(file_, library_, key); }},
        {"Kill", kG,
         [this](EditedKey key) { return MakeDeadKey(file_, library_, key, "grave", "`"); }},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        Open(kConfig, "Work");
        const std::string before = ReadFile(file_);
        Outcome outcome;
        {
            // Already the MAPS section of kConfig is longer than 16 bytes, so even a command that
            // shortens the file cannot write it back.
            FileSizeLimit full(16);
            outcome = command.run({command.scan, 0});
        }
        EXPECT_TRUE(outcome.write_failed);
        EXPECT_EQ(ReadFile(file_), before);
        // Pressing A checks the library's memory as well as the file: Work is still current and
        // still holds the old text, even after Add tried to store "changed" there.
        EXPECT_EQ(TypedFor(kA), "alpha") << "the library reloaded the unchanged file";
    }
}

}  // namespace
}  // namespace zelta::app::testing
