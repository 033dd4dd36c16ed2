// The map tool through its own windows: New Map, Remove, Rename, Copy,
// Import and Export, the name prompts, and what it refuses.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "tests/editor/map_tool_fixture.h"

namespace zelta::app::testing {
namespace {

using Names = std::vector<std::string>;
using zelta::testing::Keys;
using zelta::testing::Value;

// Work carries a Selector line that is no key line, so tests can see it left behind when a map is
// copied. Empty has no section at all, +acute stands in for the dead-key maps, and TitleWhenOff
// gives the caption expected when no map is current.
constexpr const char* kConfig =
    "[MAPS]\nWork=\nPlay=\nEmpty=\n+acute=\n"
    "[Selectors]\n59_N=Work\n60_N=Play\n"
    "[Work]\n30_N=alpha\nSelector=legacy\n31_S=beta\n"
    "[Play]\n32_N=gamma\n"
    "[+acute]\n30_N=\xE1\n"
    "[ZELTA]\nOnTop=1\nTitleWhenOff=Idle\n";

// The step is queued here and runs inside RunMapTool, so the locals it captures by reference must
// outlive that call. dialog_open and topmost start at the opposite of what is expected: a step
// that did not run cannot pass for a good result.
TEST_F(MapToolTest, OpensWithTheMapsAndTheWindowOutOfTheTopBand) {
    Open(kConfig, "Play");
    ASSERT_TRUE(window_->Topmost());
    bool dialog_open = false;
    bool topmost = true;
    std::string caption;
    Names rows;
    script_.On("MAPTOOL", "look", [&](ui::Dialog& tool) {
        dialog_open = window_->DialogOpen();
        topmost = window_->Topmost();
        caption = tool.Caption();
        rows = Rows(*tool.List(maptool_ids::kMapList));
        EXPECT_EQ(tool.parentWidget(), window_.get());
    });
    Back();
    RunMapTool();
    EXPECT_TRUE(dialog_open);
    EXPECT_FALSE(topmost);
    EXPECT_EQ(caption, "Mirla - Maptool");
    EXPECT_EQ(rows, (Names{"Work", "Play", "Empty", "+acute"})) << "no <off>, dead-key maps last";
    EXPECT_FALSE(window_->DialogOpen());
    EXPECT_TRUE(window_->Topmost()) << "OnTop is 1";
}

TEST_F(MapToolTest, NewMapComesLastEverywhere) {
    Open(kConfig, "Play");
    std::string prompt;
    Names rows;
    Press(maptool_ids::kNewMap);
    TypeName("Fresh", &prompt);
    ReadToolList(rows);
    Back();
    RunMapTool();
    EXPECT_EQ(prompt, "Specify a name for the new map");
    EXPECT_EQ(Keys(file_, "MAPS"), (Names{"Work", "Play", "Empty", "+acute", "Fresh"}));
    EXPECT_TRUE(Keys(file_, "Fresh").empty()) << "no section until the first key";
    // The file and the list order maps differently. MAPS has Fresh after +acute, where it was
    // appended, while the tool's list and the main window's put Fresh before the dead-key map.
    EXPECT_EQ(rows, (Names{"Work", "Play", "Empty", "Fresh", "+acute"}));
    EXPECT_EQ(MapList(), (Names{"<off>", "Work", "Play", "Empty", "Fresh", "+acute"}));
    // The index counts from one in MAPS order, not in list order: Work 1, Play 2, Empty 3, +acute
    // 4, Fresh 5. Zero stands for no map.
    EXPECT_EQ(INDEXBYMAP("Fresh"), 5) << "the library reloaded";
    // Making a map does not select it; Play stays current through the reload.
    EXPECT_EQ(window_->Caption(), "Play");
}

// Only 15 characters go into the field, whatever is typed.
TEST_F(MapToolTest, TypedNamesStopAtFifteenCharacters) {
    Open(kConfig);
    Press(maptool_ids::kNewMap);
    // Twenty letters are typed; the first fifteen, a to o, become the name.
    TypeName("abcdefghijklmnopqrst");
    Back();
    RunMapTool();
    EXPECT_EQ(Keys(file_, "MAPS").back(), "abcdefghijklmno");
}

TEST_F(MapToolTest, ThatMapExistsInAnyCaseAndAsksAgain) {
    Open(kConfig);
    std::string info;
    // Filled with a marker, so that the empty string expected below can come only from the second
    // prompt's field.
    std::string second_field = "(not asked again)";
    Press(maptool_ids::kNewMap);
    // Differs from Work in case alone. The info box must go by its timer before the second name
    // prompt can be answered, hence the order of the steps.
    TypeName("wORK");
    InfoBoxShown(info);
    TypeName("Other", nullptr, &second_field);
    Back();
    RunMapTool();
    EXPECT_EQ(info, "That map exists!");
    EXPECT_EQ(second_field, "") << "the field starts empty again";
    EXPECT_EQ(Keys(file_, "MAPS"), (Names{"Work", "Play", "Empty", "+acute", "Other"}));
}

// A name the file could not give back as the same map is refused, and the
// user is asked again; nothing is written.
TEST_F(MapToolTest, NamesThatWouldNotReadBackAreRefused) {
    Open(kConfig);
    // Read once for the whole loop: no refusal may write, so every round compares with the same
    // text.
    const std::string before = ReadFile(file_);
    // The names fail for different reasons: sections the configuration itself uses, in any case;
    // the list's row for no map; blanks at either end; characters with a meaning in the file's
    // syntax; and the dead-key prefix with nothing after it.
    for (const char* name : {"MAPS", "selectors", "Zelta", "<off>", " lead", "trail ", "a=b", "[x]",
                             ";c", "#c", "+"}) {
        std::string text;
        std::string caption;
        Press(maptool_ids::kNewMap);
        TypeName(name);
        AnswerBox(1, &text, &caption);
        // Once the box is answered the name prompt is there again, so it has to be left before
        // Back can reach the tool.
        NameBack();
        Back();
        RunMapTool();
        EXPECT_EQ(caption, "Mirla - Maptool") << name;
        // The message must quote the name just as typed, blanks included, so " lead" is looked for
        // with its space inside the quotes.
        EXPECT_NE(text.find(std::string("\"") + name + "\""), std::string::npos)
            << name << ": " << text;
        EXPECT_EQ(ReadFile(file_), before) << name;
    }
}

TEST_F(MapToolTest, RemoveAsksFirst) {
    struct Case {
        int button;  // 0: Escape
        // Button 1 confirms; button 2 and Escape both have to count as a refusal.
        bool removed;
    } cases[] = {{2, false}, {0, false}, {1, true}};
    for (const Case& c : cases) {
        Open(kConfig, "Work");
        const std::string before = ReadFile(file_);
        std::string text;
        std::string caption;
        Select("Work");
        Press(maptool_ids::kRemove);
        AnswerBox(c.button, &text, &caption);
        Back();
        RunMapTool();
        EXPECT_EQ(caption, "Are You Sure ?");
        EXPECT_EQ(text, "\r\n\r\nYou will permanently lose all the information coded in Work");
        if (!c.removed) {
            EXPECT_EQ(ReadFile(file_), before) << c.button;
            EXPECT_EQ(window_->Caption(), "Work");
        } else {
            EXPECT_EQ(Keys(file_, "MAPS"), (Names{"Play", "Empty", "+acute"}));
            EXPECT_TRUE(Keys(file_, "Work").empty());
            // Only Play's hotkey is left: 59_N pointed at Work and went with it.
            EXPECT_EQ(Keys(file_, "Selectors"), Names{"60_N"});
            EXPECT_EQ(GETSELECTED(), 0) << "no map is current";
            // With no map current the caption falls back to TitleWhenOff from the configuration.
            EXPECT_EQ(window_->Caption(), "Idle");
            EXPECT_EQ(MapList(), (Names{"<off>", "Play", "Empty", "+acute"}));
        }
        // Each case runs on a window of its own; this one goes before the next round opens
        // another.
        window_.reset();
    }
}

// Whichever map goes, none is current afterwards.
TEST_F(MapToolTest, RemovingAnotherMapLeavesNoneCurrent) {
    Open(kConfig, "Play");
    Select("+acute");
    Press(maptool_ids::kRemove);
    AnswerBox(1);
    Back();
    RunMapTool();
    // Play stands before +acute in MAPS, so its index would still have been right. Zero shows that
    // a removal drops the selection rather than adjusting it.
    EXPECT_EQ(GETSELECTED(), 0);
    EXPECT_EQ(Keys(file_, "MAPS"), (Names{"Work", "Play", "Empty"}));
    EXPECT_TRUE(Keys(file_, "+acute").empty());
}

TEST_F(MapToolTest, RenameTakesTheHotkeyAlong) {
    Open(kConfig);
    std::string prompt;
    Select("Work");
    Press(maptool_ids::kRename);
    TypeName("Job", &prompt);
    Back();
    RunMapTool();
    EXPECT_EQ(prompt, "Specify a new name for Work!");
    EXPECT_EQ(Keys(file_, "MAPS"), (Names{"Play", "Empty", "+acute", "Job"}));
    // The Selector=legacy line of Work does not reach Job, because a rename carries over key lines
    // and not the section as a whole.
    EXPECT_EQ(Keys(file_, "Job"), (Names{"30_N", "31_S"})) << "only valid key lines";
    EXPECT_EQ(Value(file_, "Job", "31_S"), "beta");
    EXPECT_TRUE(Keys(file_, "Work").empty());
    // The hotkey keeps its key, 59_N; only the map it names changes. Play's entry must stay
    // untouched.
    EXPECT_EQ(Value(file_, "Selectors", "59_N"), "Job");
    EXPECT_EQ(Value(file_, "Selectors", "60_N"), "Play");
    EXPECT_EQ(MapList(), (Names{"<off>", "Play", "Empty", "Job", "+acute"}));
}

// The renamed map goes to the end of the map order; the current map stays
// the one it was, whether it is the renamed map or one after it.
TEST_F(MapToolTest, RenameKeepsTheCurrentMap) {
    struct Case {
        const char* current;
        const char* renamed;
        // MAPS goes from Work, Play, Empty, +acute to Play, Empty, +acute, Job when Work is
        // renamed. In the first case the current index moves from 1 to 4, in the second from 2 to
        // 1. In the third Empty is renamed behind Work, which keeps index 1. A selection kept by
        // number alone would fail the first two.
        const char* current_after;
    } cases[] = {{"Work", "Work", "Job"}, {"Play", "Work", "Play"}, {"Work", "Empty", "Work"}};
    for (const Case& c : cases) {
        Open(kConfig, c.current);
        Select(c.renamed);
        Press(maptool_ids::kRename);
        TypeName("Job");
        Back();
        RunMapTool();
        // Checked in three places, as each could go stale by itself: the library's index, the
        // window's caption and the map selected in the window.
        EXPECT_STREQ(MAPBYINDEX(GETSELECTED()), c.current_after) << c.renamed;
        EXPECT_EQ(window_->Caption(), c.current_after) << c.renamed;
        EXPECT_EQ(SelectedMap(), c.current_after) << c.renamed;
        window_.reset();
    }
}

// A hand-edited file may give a map two hotkeys: both follow a rename, and
// both go with the map, so that neither revives with a later map of the name.
TEST_F(MapToolTest, EveryHotkeyOfAMapFollowsIt) {
    // 61_N spells the map wORK, so hotkeys have to be matched to their map regardless of case.
    Open("[MAPS]\nWork=\nPlay=\n[Selectors]\n59_N=Work\n60_N=Play\n61_N=wORK\n[Work]\n30_N=a\n");
    Select("Work");
    Press(maptool_ids::kRename);
    TypeName("Job");
    Back();
    RunMapTool();
    EXPECT_EQ(Value(file_, "Selectors", "59_N"), "Job");
    EXPECT_EQ(Value(file_, "Selectors", "61_N"), "Job");
    EXPECT_EQ(Value(file_, "Selectors", "60_N"), "Play");
    // A second run on the same window and file: it finds the map under the name the first run gave
    // it, now with two hotkeys to remove.
    Select("Job");
    Press(maptool_ids::kRemove);
    AnswerBox(1);
    Back();
    RunMapTool();
    EXPECT_EQ(Keys(file_, "Selectors"), Names{"60_N"});
}

TEST_F(MapToolTest, RenamedEmptyMapKeepsExisting) {
    Open(kConfig);
    Select("Empty");
    Press(maptool_ids::kRename);
    // Empty has no key lines to carry over, so the new MAPS entry is all that keeps the map in
    // being.
    TypeName("Void");
    Back();
    RunMapTool();
    EXPECT_EQ(Keys(file_, "MAPS"), (Names{"Work", "Play", "+acute", "Void"}));
    EXPECT_NE(INDEXBYMAP("Void"), 0);
}

TEST_F(MapToolTest, CopyGetsNoSelector) {
    Open(kConfig);
    std::string prompt;
    Select("Work");
    Press(maptool_ids::kCopy);
    // A blank inside a name is accepted; the names refused elsewhere have it at an end.
    TypeName("Work 2", &prompt);
    Back();
    RunMapTool();
    EXPECT_EQ(prompt, "Copy Work to:");
    EXPECT_EQ(Keys(file_, "MAPS"), (Names{"Work", "Play", "Empty", "+acute", "Work 2"}));
    // The copy takes the key lines and leaves the Selector line. The hotkey stays with Work alone,
    // as the unchanged Selectors section shows below.
    EXPECT_EQ(Keys(file_, "Work 2"), (Names{"30_N", "31_S"}));
    EXPECT_EQ(Keys(file_, "Work"), (Names{"30_N", "Selector", "31_S"})) << "the original stays";
    EXPECT_EQ(Keys(file_, "Selectors"), (Names{"59_N", "60_N"}));
}

// The list opens with the keyboard on its first map, and that map chosen:
// Remove, pressed at once, asks about it.
TEST_F(MapToolTest, OpensWithTheFocusedMapChosen) {
    Open(kConfig);
    // Starts as the list's value for no selection, so the test fails if nothing is chosen or the
    // step does not run.
    int chosen = ui::kLbErr;
    std::string text;
    script_.On("MAPTOOL", "look",
               [&](ui::Dialog& tool) { chosen = tool.List(maptool_ids::kMapList)->CurSel(); });
    Press(maptool_ids::kRemove);
    // Declines, since the box's text is all that is wanted here; it names the map Remove would
    // have taken.
    AnswerBox(2, &text);
    Back();
    RunMapTool();
    EXPECT_EQ(chosen, 0);
    EXPECT_EQ(text, "\r\n\r\nYou will permanently lose all the information coded in Work");
}

// The four commands that act on a listed map do nothing without a
// selection: the map tool stays in front, with no prompt.
TEST_F(MapToolTest, NoSelectionDoesNothing) {
    Open(kConfig);
    const std::string before = ReadFile(file_);
    // The selection has to be taken away by hand, as the tool opens with its first map chosen.
    script_.On("MAPTOOL", "choose none",
               [](ui::Dialog& tool) { tool.List(maptool_ids::kMapList)->SetCurSel(-1); });
    for (int id :
         {maptool_ids::kRemove, maptool_ids::kExport, maptool_ids::kRename, maptool_ids::kCopy}) {
        // No step is queued for a prompt, box or file dialog, so each press has to leave the tool
        // ready for the next one.
        Press(id);
    }
    Back();
    RunMapTool();
    EXPECT_EQ(ReadFile(file_), before);
}

TEST_F(MapToolTest, ImportPicksAMapAndGivesItANewName) {
    Open(kConfig);
    std::string exchange = folder_ / "shared.key";
    // Zulu comes before Alpha to show that the list is sorted. Alpha has a hotkey that must stay
    // behind, a line that is no key line and must be dropped, and a text with a backslash that
    // must arrive unchanged.
    zelta::testing::WriteFile(exchange,
                              "[MAPS]\nZulu=\nAlpha=\n"
                              "[Selectors]\n61_N=Alpha\n"
                              "[Alpha]\n40_N=one\nnot a key=x\n41_CA=two\\ words\n"
                              "[Zulu]\n42_N=z\n");
    Names offered;
    std::string list_prompt;
    std::string name_prompt;
    std::string info;
    Press(maptool_ids::kImport);
    ChooseFile(exchange, "Open");
    PickFromList("Alpha", &offered, &list_prompt);
    // Clashes with Play in another case, which is why the info box and a second name prompt
    // follow. The exchange file is not chosen again for the retry.
    TypeName("play", &name_prompt);
    InfoBoxShown(info);
    TypeName("Greek");
    Back();
    RunMapTool();
    EXPECT_EQ(offered, (Names{"Alpha", "Zulu"})) << "sorted";
    EXPECT_EQ(list_prompt, "Choose a map to import");
    EXPECT_EQ(name_prompt, "Specify a name for the imported map");
    EXPECT_EQ(info, "That map exists!");
    EXPECT_EQ(Keys(file_, "MAPS").back(), "Greek");
    EXPECT_EQ(Keys(file_, "Greek"), (Names{"40_N", "41_CA"}));
    EXPECT_EQ(Value(file_, "Greek", "41_CA"), "two\\ words") << "still in stored form";
    EXPECT_EQ(Keys(file_, "Selectors"), (Names{"59_N", "60_N"})) << "no selector comes along";
    EXPECT_NE(INDEXBYMAP("Greek"), 0);
}

// The list starts with its first name chosen, so OK at once imports it,
// also from a file of one map.
TEST_F(MapToolTest, ImportListStartsWithTheFirstNameChosen) {
    Open(kConfig);
    std::string exchange = folder_ / "shared.key";
    zelta::testing::WriteFile(exchange,
                              "[MAPS]\nZulu=\nAlpha=\n[Alpha]\n40_N=one\n[Zulu]\n42_N=z\n");
    std::string chosen;
    Press(maptool_ids::kImport);
    ChooseFile(exchange, "Open");
    // Written out rather than done with PickFromList, which sets the selection itself and would
    // hide what the list started with.
    script_.On("ASKLIST", "OK at once", [&chosen](ui::Dialog& ask) {
        ui::ListBox* list = ask.List(asklist_ids::kNames);
        // Without a selection there is no row to read; chosen then stays empty and the check below
        // fails.
        if (list->CurSel() != ui::kLbErr) chosen = list->Text(list->CurSel());
        ask.Button(asklist_ids::kOk)->click();
    });
    TypeName("Greek");
    Back();
    RunMapTool();
    EXPECT_EQ(chosen, "Alpha") << "the first of the sorted names";
    EXPECT_EQ(Keys(file_, "Greek"), (Names{"40_N"}));
}

TEST_F(MapToolTest, ImportCancelledAnywhereChangesNothing) {
    Open(kConfig);
    const std::string before = ReadFile(file_);
    std::string exchange = folder_ / "shared.key";
    zelta::testing::WriteFile(exchange, "[MAPS]\nAlpha=\n[Alpha]\n40_N=one\n");
    // The file dialog cancelled; the list confirmed without a pick; the name
    // prompt left with "< Back".
    Press(maptool_ids::kImport);
    // Each of the three imports stops one stage later than the one before. All run in one visit to
    // the tool, so each way out must lead back to it for the next Press to work.
    script_.OnFileDialog("cancel", [](QFileDialog& dialog) {
        EXPECT_TRUE(zelta::testing::PressFileDialogButton(dialog, "Cancel"));
    });
    Press(maptool_ids::kImport);
    ChooseFile(exchange, "Open");
    // The empty name clears the selection before OK is pressed, so the list is confirmed with
    // nothing picked.
    PickFromList("");
    Press(maptool_ids::kImport);
    ChooseFile(exchange, "Open");
    PickFromList("Alpha");
    NameBack();
    Back();
    RunMapTool();
    EXPECT_EQ(ReadFile(file_), before);
}

TEST_F(MapToolTest, ExportReplacesTheSectionInAnExistingFile) {
    Open(kConfig);
    const std::string before = ReadFile(file_);
    std::string exchange = folder_ / "target.key";
    // Work is already there with a stale key, and Old stands beside it to show that other maps in
    // the target are left alone.
    zelta::testing::WriteFile(exchange,
                              "[MAPS]\nOld=\nWork=\n[Old]\n50_N=old\n[Work]\n99_N=stale\n");
    std::string prompt;
    Select("Work");
    Press(maptool_ids::kExport);
    ChooseFile(folder_ / "target", "Save");  // the extension comes by itself
    // The name exists in the target, yet no info box step follows: unlike New Map, an export may
    // take over a map of the same name.
    TypeName("Work", &prompt);
    Back();
    RunMapTool();
    EXPECT_EQ(prompt, "Specify a name for Work in target.key");
    EXPECT_EQ(Keys(exchange, "MAPS"), (Names{"Old", "Work"}));
    // 99_N is gone, so the section is replaced and not merged. The Selector line stays out here
    // too.
    EXPECT_EQ(Keys(exchange, "Work"), (Names{"30_N", "31_S"}));
    EXPECT_EQ(Keys(exchange, "Old"), Names{"50_N"});
    EXPECT_TRUE(Keys(exchange, "Selectors").empty());
    EXPECT_TRUE(Keys(exchange, "ZELTA").empty());
    EXPECT_EQ(ReadFile(file_), before) << "the configuration stays as it was";
}

// A map without keys copies nothing; the user hears so before naming a file
// or a map.
TEST_F(MapToolTest, MapsWithoutKeysAreNeitherExportedNorImported) {
    Open(kConfig);
    const std::string before = ReadFile(file_);
    std::string exchange = folder_ / "shared.key";
    // Hollow is listed in MAPS but has no section, so it can be picked and still holds nothing to
    // import.
    const std::string exchange_text = "[MAPS]\nHollow=\nFull=\n[Full]\n30_N=x\n";
    zelta::testing::WriteFile(exchange, exchange_text);
    std::string exported;
    std::string imported;
    Select("Empty");
    Press(maptool_ids::kExport);
    // The order of the steps is the check: the box comes before any file dialog on export, and on
    // import right after the pick, with no name prompt.
    AnswerBox(1, &exported);
    Press(maptool_ids::kImport);
    ChooseFile(exchange, "Open");
    PickFromList("Hollow");
    AnswerBox(1, &imported);
    Back();
    RunMapTool();
    EXPECT_EQ(exported, "\r\nEmpty holds no keys: there is nothing to export.");
    EXPECT_EQ(imported, "\r\nHollow holds no keys: there is nothing to import.");
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_EQ(ReadFile(exchange), exchange_text);
}

// Files that are no map exchange files are named and left alone, and so is
// the configuration.
TEST_F(MapToolTest, BadExchangeFilesAreToldAndChangeNothing) {
    Open(kConfig);
    const std::string before = ReadFile(file_);
    // The length is given because the text holds zero bytes; built from the pointer alone, the
    // string would end at the first of them.
    zelta::testing::WriteFile(folder_ / "picture.key",
                              std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    zelta::testing::WriteFile(folder_ / "empty.key", "");
    zelta::testing::WriteFile(folder_ / "notes.key", "Buy milk.\n[Work]\n30_N=x\n");
    // The MAPS section is there but empty, which must be told as a file without maps, although a
    // [Work] section follows.
    zelta::testing::WriteFile(folder_ / "nomaps.key", "[MAPS]\n[Work]\n30_N=x\n");
    // Opening a pipe for reading waits until something opens it for writing. The tool must turn it
    // down without getting stuck, and the test itself skips ReadFile for it below.
    ASSERT_EQ(::mkfifo((folder_ / "pipe.key").c_str(), 0644), 0);
    struct Case {
        const char* file;
        bool exporting;
        const char* says;
    } cases[] = {
        {"picture.key", false, "This is no map file (it is not text):\r\npicture.key"},
        {"picture.key", true, "it is not text); Mirla leaves it alone:\r\npicture.key"},
        {"empty.key", false, "This file is empty; it holds no maps:\r\nempty.key"},
        {"notes.key", false, "This file lists no maps (it has no MAPS section):\r\nnotes.key"},
        {"notes.key", true, "so it is no map file; Mirla leaves it alone:\r\nnotes.key"},
        {"nomaps.key", false, "This file lists no maps"},
        {"pipe.key", false, "This is no ordinary file, so it holds no maps:\r\npipe.key"},
    };
    for (const Case& c : cases) {
        const std::string file_before =
            std::string(c.file) == "pipe.key" ? "" : ReadFile(folder_ / c.file);
        std::string text;
        if (c.exporting) Select("Work");
        Press(c.exporting ? maptool_ids::kExport : maptool_ids::kImport);
        ChooseFile(folder_ / c.file, c.exporting ? "Save" : "Open");
        // The box takes the place of the list or name prompt that would follow a good file, and
        // Back then works in the tool again.
        AnswerBox(1, &text);
        Back();
        RunMapTool();
        EXPECT_NE(text.find(c.says), std::string::npos) << c.file << ": " << text;
        EXPECT_EQ(ReadFile(file_), before) << c.file;
        if (std::string(c.file) != "pipe.key") {
            EXPECT_EQ(ReadFile(folder_ / c.file), file_before);
        }
    }
}

// A full disk (here: a file size limit below the file's size) fails every
// write. The notice comes where the map tool's writes are told, and the file
// keeps every map.
TEST_F(MapToolTest, WriteFailuresAreToldAndLoseNothing) {
    struct Case {
        const char* name;
        // Kept as functions because the steps have to be queued afresh, after the round's own
        // Open.
        std::function<void()> steps;
    };
    Case cases[] = {
        {"New Map",
         [this] {
             Press(maptool_ids::kNewMap);
             TypeName("Fresh");
         }},
        {"Remove",
         [this] {
             Select("Work");
             Press(maptool_ids::kRemove);
             AnswerBox(1);
         }},
        {"Rename",
         [this] {
             Select("Work");
             Press(maptool_ids::kRename);
             TypeName("Job");
         }},
        {"Copy",
         [this] {
             Select("Work");
             Press(maptool_ids::kCopy);
             TypeName("Job");
         }},
        {"Import",
         [this] {
             // Runs while the steps are being queued, before the size limit is lowered, so the
             // exchange file itself is written in full.
             zelta::testing::WriteFile(folder_ / "shared.key", "[MAPS]\nAlpha=\n[Alpha]\n40_N=a\n");
             Press(maptool_ids::kImport);
             ChooseFile(folder_ / "shared.key", "Open");
             PickFromList("Alpha");
             TypeName("Job");
         }},
    };
    for (const Case& c : cases) {
        Open(kConfig);
        const std::string before = ReadFile(file_);
        std::string notice;
        c.steps();
        // The notice is answered between the command's steps and Back, so it must come up while
        // the tool is still open.
        AnswerBox(1, &notice);
        Back();
        rlimit old_limit{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
        // the write fail with an error the program can report.
        void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_limit;
        // Only the soft limit is lowered; the hard one stays, so the old value can be set again
        // afterwards. 64 bytes is less than kConfig takes.
        small.rlim_cur = 64;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        RunMapTool();
        // The limit holds for the whole process, so it is lifted before the checks and the next
        // round's Open write anything. The handler comes back second, so that no write meets the
        // default action while the limit is low.
        setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_NE(notice.find("Mirla could not write to the ini-file."), std::string::npos)
            << c.name;
        EXPECT_EQ(ReadFile(file_), before) << c.name;
        // The library must still know the map as well, not just the file.
        EXPECT_NE(INDEXBYMAP("Work"), 0) << c.name;
        window_.reset();
    }
}

// A dead-key map's name has 16 characters: Remove and Rename take it whole
// (a name cut to 15 would name another section).
TEST_F(MapToolTest, SixteenCharacterNamesAreTakenWhole) {
    constexpr const char* kLong = "+abcdefghijklmno";
    // The second dead-key map is the first one's name less its last letter, 15 characters against
    // 16. A cut name would therefore hit a real section and show up as the wrong keys.
    const std::string config = std::string("[MAPS]\nWork=\n") + kLong + "=\n+abcdefghijklmn=\n" +
                               "[Selectors]\n62_N=" + kLong + "\n[" + kLong + "]\n30_N=x\n" +
                               "[+abcdefghijklmn]\n31_N=y\n";
    Open(config.c_str());
    std::string prompt;
    Select(kLong);
    Press(maptool_ids::kRename);
    TypeName("Accents", &prompt);
    Back();
    RunMapTool();
    EXPECT_EQ(prompt, std::string("Specify a new name for ") + kLong + "!");
    EXPECT_EQ(Keys(file_, "MAPS"), (Names{"Work", "+abcdefghijklmn", "Accents"}));
    EXPECT_EQ(Keys(file_, "Accents"), Names{"30_N"});
    EXPECT_EQ(Value(file_, "Selectors", "62_N"), "Accents");
    EXPECT_EQ(Keys(file_, "+abcdefghijklmn"), Names{"31_N"}) << "the 15-character one stays";

    // The same for Remove, followed by a Copy in the same visit: the shorter map must have
    // outlived both the rename and the removal to be copied with its own 31_N.
    Select("Accents");
    Press(maptool_ids::kRemove);
    AnswerBox(1);
    Select("+abcdefghijklmn");
    Press(maptool_ids::kCopy);
    TypeName("Copied");
    Back();
    RunMapTool();
    EXPECT_EQ(Keys(file_, "MAPS"), (Names{"Work", "+abcdefghijklmn", "Copied"}));
    EXPECT_TRUE(Keys(file_, "Selectors").empty());
    EXPECT_EQ(Keys(file_, "Copied"), Names{"31_N"});
}

// Exported into the configuration file itself, the map is one of its maps.
TEST_F(MapToolTest, ExportIntoTheConfigurationItselfReloads) {
    Open(kConfig);
    Select("Work");
    Press(maptool_ids::kExport);
    // Source and target are one file here, so the export changes the configuration that the
    // library has loaded.
    ChooseFile(file_, "Save");
    TypeName("Shadow");
    Back();
    RunMapTool();
    EXPECT_EQ(Keys(file_, "Shadow"), (Names{"30_N", "31_S"}));
    EXPECT_EQ(Keys(file_, "Work"), (Names{"30_N", "Selector", "31_S"}));
    // A nonzero index shows that the library has read the file again after the export.
    EXPECT_NE(INDEXBYMAP("Shadow"), 0);
    EXPECT_EQ(MapList().back(), "+acute");
    // Row 0 is <off>, then come Work, Play and Empty, so the new map is row 4, ahead of the
    // dead-key map.
    EXPECT_EQ(MapList()[4], "Shadow");
}

// The disk fills up after the new name's MAPS entry: the copy's key lines do
// not arrive, while deleting the old map would still work. The old map must
// stay, and the user must hear of it.
TEST_F(MapToolTest, RenameWhoseCopyFailsHalfWayKeepsTheMap) {
    Open(kConfig);
    const off_t size = static_cast<off_t>(ReadFile(file_).size());
    std::string notice;
    Select("Work");
    Press(maptool_ids::kRename);
    TypeName("Job");
    AnswerBox(1, &notice);
    Back();
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    // "Job=\n" is five bytes, so the MAPS entry just fits and the key lines after it do not.
    // Writes that shrink the file would still succeed, which is what puts the old map at risk; the
    // 64-byte limit used above stops every write instead.
    small.rlim_cur = static_cast<rlim_t>(size) + 5;  // room for "Job=\n"
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    RunMapTool();
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_NE(notice.find("Mirla could not write to the ini-file."), std::string::npos);
    // The old section must be whole, its Selector line included, and the hotkey must still name
    // Work. Whether the Job entry stays in MAPS is not checked.
    EXPECT_EQ(Keys(file_, "Work"), (Names{"30_N", "Selector", "31_S"}));
    EXPECT_EQ(Value(file_, "Selectors", "59_N"), "Work");
    EXPECT_NE(INDEXBYMAP("Work"), 0);
}

}  // namespace
}  // namespace zelta::app::testing
