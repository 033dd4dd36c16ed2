/*
 * Drives a complete main window on a scratch configuration file and checks its title, lists,
 * labels and boxes against the state of the hook library. PressKey changes the map inside the
 * library, and Tick then delivers the poll timer message that makes the window catch up. A call
 * that opens a message or info box returns only once the box has closed, so a test arms WhenModal
 * beforehand and inspects the box, or presses its button, from there. The version check needs a
 * library with another stamp, so it runs in a child process started from this same binary.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFontInfo>

#include "editor/main_window/keyboard_notice.h"
#include "editor/main_window/version.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "tests/editor/child_process.h"
#include "tests/editor/main_window_fixture.h"

namespace zelta::app::testing {
namespace {

using Rows_ = std::vector<std::string>;

// [ZELTA] has to stay the last section and end in a newline: some tests append settings such as
// "OnTop=1\n" to this text, and these would otherwise land in another section. The dead key maps
// stand first and last in [MAPS] so that their reordering in the map list shows.
constexpr const char* kConfig =
    "[MAPS]\n+acute=\nWork=\nPlay=\nWorkshop=\n+grave=\n"
    "[Selectors]\n59_N=Work\n60_N=Play\n54_S=Workshop\n"
    "[Work]\n30_N=alpha\n13_S=+acute,'\n"
    "[Play]\n31_N=beta\n"
    "[ZELTA]\nMessageShowTime=50\nTitleWhenOff=Idle\n";

TEST_F(MainWindowTest, StartsWithoutAConfigurationFileOnDefaults) {
    // With nullptr no file is written, so the window starts on a path where nothing exists yet.
    Open(nullptr);
    EXPECT_EQ(window_->Caption(), "Mirla");
    EXPECT_EQ(MapList(), Rows_{"<off>"});
    EXPECT_EQ(SelectedMap(), "<off>");
    EXPECT_EQ(window_->ItemText(main_ids::kSelectorLabel), "<not assigned>");
    EXPECT_EQ(List(main_ids::kKeyList).Count(), 0);
    EXPECT_EQ(window_->Settings().message_show_time, 500);
    EXPECT_EQ(window_->Settings().do_beep, 1);
    EXPECT_FALSE(window_->Topmost());
    EXPECT_TRUE(window_->TimerRunning(main_ids::kPollTimer));
    QFontInfo text_font(window_->ItemFont(main_ids::kTextEdit));
    EXPECT_EQ(text_font.family(), "Liberation Serif");
    ui::ComboBox* picker = window_->Combo(main_ids::kCharacterPicker);
    // One entry for each single-byte code from 0x21 to 0xFF: 255 - 33 + 1 = 223, with "!" at index
    // 0 and 0xFF at index 222.
    ASSERT_EQ(picker->Count(), 223);
    EXPECT_EQ(picker->Text(0), "!");
    EXPECT_EQ(picker->Text(222), "\xFF");
    // The file comes into being when the hook saves the current map at exit.
    window_.reset();
    EXPECT_EQ(zelta::testing::Value(file_, "ZELTA", "Selected"), "0");
}

TEST_F(MainWindowTest, DeadKeyMapsComeLast) {
    Open(kConfig);
    EXPECT_EQ(MapList(), (Rows_{"<off>", "Work", "Play", "Workshop", "+acute", "+grave"}));
}

// The start map is matched without regard to case, and the title takes the spelling of the file. A
// name that matches no map leaves the window on <off>, whose title is TitleWhenOff, here "Idle".
TEST_F(MainWindowTest, StartMap) {
    struct Case {
        const char* start_map;
        const char* title;
    } cases[] = {{"WORK", "Work"}, {"play", "Play"}, {"nothing", "Idle"}};
    for (const Case& c : cases) {
        // The saved map is overridden by the start map.
        Open((std::string(kConfig) + "Selected=2\n").c_str(), c.start_map);
        EXPECT_EQ(window_->Caption(), c.title) << c.start_map;
        // Open builds the new window before its assignment destroys the old one, so without this
        // reset two windows would exist at once, and the old one would end only after the next
        // case's file was written.
        window_.reset();
    }
}

TEST_F(MainWindowTest, SwitchingFromTheList) {
    Open(kConfig, "Work");
    ui::ListBox& maps = List(main_ids::kMapList);
    maps.SetCurSel(2);  // Play
    window_->Notify(main_ids::kMapList, ui::kLbnSelChange);
    // Compared by name, because list rows and library indexes need not agree: Play is row 2 of the
    // list but the third entry of [MAPS], since the dead key maps move to the end of the list.
    EXPECT_EQ(GETSELECTED(), INDEXBYMAP("Play"));
    EXPECT_EQ(window_->Caption(), "Play");
    EXPECT_EQ(window_->ItemText(main_ids::kSelectorLabel), "F2 ");
    // Play's single key, 31_N, plus the three selector entries, which are listed whatever map is
    // current.
    EXPECT_EQ(List(main_ids::kKeyList).Count(), 4);

    maps.SetCurSel(0);  // <off>
    window_->Notify(main_ids::kMapList, ui::kLbnSelChange);
    EXPECT_EQ(GETSELECTED(), 0);
    EXPECT_EQ(window_->Caption(), "Idle");
    EXPECT_EQ(List(main_ids::kKeyList).Count(), 3) << "only the selector entries";
    EXPECT_EQ(window_->ItemText(main_ids::kSelectorLabel), "<not assigned>");
}

TEST_F(MainWindowTest, KeyListsStayAligned) {
    Open(kConfig, "Work");
    Rows_ keys = Rows(List(main_ids::kKeyList));
    Rows_ texts = Rows(List(main_ids::kTextList));
    ASSERT_EQ(keys.size(), texts.size());
    struct Row {
        const char* key;
        // Neither the file's order nor that of the scan codes: 13_S comes before 30_N although it
        // is written after it, and 54_S comes after 60_N. The key column holds at most nine
        // characters of the name, so "Right Shift" ends as "Right Shi". Entries without a text of
        // their own still take an empty row in the text list, which keeps row i of both lists on
        // the same key.
        const char* text;
    } expected[] = {
        {"=\t(S)\t+acute,'", ""},
        {"A\t", "alpha"},
        {"F1\t\t\xBB [Work]", ""},
        {"F2\t\t\xBB [Play]", ""},
        {"Right Shi\t(S)\t\xBB [Workshop]", ""},
    };
    // Stops the test before the loop can index past the end of expected.
    ASSERT_EQ(keys.size(), std::size(expected));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i], expected[i].key) << i;
        EXPECT_EQ(texts[i], expected[i].text) << i;
    }
    // Row 1 is the A key: its scan code 30 sits in the upper 16 bits, and the lower 16 are zero
    // for a key without modifiers.
    EXPECT_EQ(List(main_ids::kKeyList).ItemData(1), 30u * 65536u);
    EXPECT_EQ(List(main_ids::kKeyList).ItemHeight(), List(main_ids::kTextList).ItemHeight());
}

TEST_F(MainWindowTest, SelectorLabelCutsTheKeyNameToSix) {
    Open(kConfig, "Workshop");
    // Six characters of the name are "Right " with its own space; the separating space and "(S)"
    // follow, hence two spaces. An unmodified key keeps the separator, as in "F2 ".
    EXPECT_EQ(window_->ItemText(main_ids::kSelectorLabel), "Right  (S)");
}

// "Workshop" stands before "Work" and begins with it: a search for the
// beginning of the name alone would select it.
TEST_F(MainWindowTest, MapListSelectsTheCurrentMapsOwnEntry) {
    // The start map "Work" differs in case from the entry "work", so the exact entry has to be
    // found without regard to case as well.
    Open("[MAPS]\nWorkshop=\nwork=\n", "Work");
    EXPECT_EQ(SelectedMap(), "work");
}

TEST_F(MainWindowTest, ActivationRuleKeepsTheLibrarySilent) {
    Open(kConfig);
    struct Step {
        int state;
        bool dialog_open;
        // The steps build on each other. The library is silent while the editor is active or has a
        // dialog open, so the fourth step loses the activation and stays silent, and the fifth,
        // with the dialog closed, ends the silence.
        int silent;
    } steps[] = {
        {ui::kWaActive, false, 1},  {ui::kWaInactive, false, 0}, {ui::kWaClickActive, false, 1},
        {ui::kWaInactive, true, 1}, {ui::kWaInactive, false, 0},
    };
    for (const Step& step : steps) {
        window_->SetDialogOpen(step.dialog_open);
        window_->SendMessage(ui::kWmActivate, static_cast<std::uint32_t>(step.state), 0);
        EXPECT_EQ(GETSTATUS(ZELTA_STATUS_SILENT), step.silent) << step.state << step.dialog_open;
    }
}

TEST_F(MainWindowTest, HotkeyPollBeepsShowsTheMapAndRefreshes) {
    Open(kConfig);
    // A first tick without a key press shows that the starting map does not count as a change.
    Tick();
    EXPECT_EQ(beeps_, 0) << "nothing changed yet";
    PressKey(60, 0x71);  // F2 selects Play
    std::string info_text;
    bool busy_in_box = false;
    // Has to be armed before Tick, which does not return while the info box is open. The callback
    // writes to locals by reference; they are declared before the timer, so they outlive it.
    auto modal = WhenModal([&] {
        if (ui::Dialog* box = ui::FindDialog(kInfoBoxTemplate))
            info_text = box->ItemText(kInfoTextId);
        busy_in_box = window_->PollBusy();
        // Inside the box: another hotkey, a tick and an activation change.
        PressKey(59, 0x70);
        Tick();
        window_->SendMessage(ui::kWmActivate, ui::kWaActive, 0);
    });
    Tick();
    EXPECT_EQ(info_text, "Play");
    EXPECT_TRUE(busy_in_box);
    EXPECT_EQ(beeps_, 1) << "the tick inside the box did nothing";
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_SILENT), 0) << "activation inside the poll changes nothing";
    EXPECT_FALSE(window_->PollBusy());
    // The box named Play, but F1 was pressed while it was open, so the title already follows the
    // library to Work, although that switch has not been announced yet.
    EXPECT_EQ(window_->Caption(), "Work");
    // The hotkey pressed during the box is reported by the next tick.
    auto second_modal = WhenModal([&] {
        if (ui::Dialog* box = ui::FindDialog(kInfoBoxTemplate))
            info_text = box->ItemText(kInfoTextId);
    });
    Tick();
    EXPECT_EQ(beeps_, 2);
    EXPECT_EQ(info_text, "Work");
    Tick();
    EXPECT_EQ(beeps_, 2);
}

TEST_F(MainWindowTest, PollWithoutBeepOrBox) {
    struct Case {
        const char* settings;
        int beeps;
    } cases[] = {
        {"MessageShowTime=0\nDoBeep=1\n", 1},
        {"MessageShowTime=0\nDoBeep=0\n", 0},
    };
    for (const Case& c : cases) {
        Open(
            (std::string("[MAPS]\nWork=\n[Selectors]\n59_N=Work\n[ZELTA]\n") + c.settings).c_str());
        // The counter belongs to the fixture and would otherwise carry the first case's beep into
        // the second.
        beeps_ = 0;
        bool box_seen = false;
        auto modal = WhenModal([&] { box_seen = ui::FindDialog(kInfoBoxTemplate) != nullptr; });
        PressKey(59, 0x70);
        Tick();
        EXPECT_EQ(beeps_, c.beeps) << c.settings;
        EXPECT_FALSE(box_seen) << c.settings;
        EXPECT_EQ(window_->Caption(), "Work") << c.settings;
        window_.reset();
    }
}

TEST_F(MainWindowTest, MinimizedWindowKeepsOnlyTheTitleCurrent) {
    Open("[MAPS]\nPlay=\nWork=\n[Selectors]\n59_N=Work\n[ZELTA]\nMessageShowTime=0\n");
    window_->ShowWindow(ui::kSwShowMinimized);
    if (!window_->Minimized()) GTEST_SKIP() << "the platform does not minimize";
    PressKey(59, 0x70);
    Tick();
    EXPECT_EQ(window_->Caption(), "Work");
    EXPECT_EQ(SelectedMap(), "<off>") << "lists follow on restore";
    window_->ShowWindow(ui::kSwShowNormal);
    // The lists are refreshed by the restore message, which the test sends itself.
    window_->SendMessage(ui::kWmSize, ui::kSizeRestored, 0);
    EXPECT_EQ(SelectedMap(), "Work");
}

TEST_F(MainWindowTest, SecondStartShowsTheWindowNormally) {
    Open(kConfig);
    window_->ShowWindow(ui::kSwShowMinimized);
    EXPECT_EQ(window_->ShowFromSecondStart(), "normal");
    EXPECT_FALSE(window_->Minimized());
}

TEST_F(MainWindowTest, WorkingKeyboardIsNotMentioned) {
    Open(kConfig);
    // No WhenModal is armed here, since no box is expected to open.
    EXPECT_FALSE(window_->NoticeKeyboardProblem());
}

TEST_F(MainWindowTest, TopmostSetting) {
    Open((std::string(kConfig) + "OnTop=1\n").c_str());
    EXPECT_TRUE(window_->Topmost());
}

TEST_F(MainWindowTest, LegacyFileIsConvertedBeforeTheHookReadsIt) {
    // The old layout names all maps in one comma-separated key of [ZELTA] and has no [MAPS]
    // section. Both maps appear in the list because the conversion has already rewritten the file
    // when the hook reads it.
    Open("[ZELTA]\nMAPS=Old,New\n[<off>]\n[Old]\nSelector=1\n30_N=x\n");
    EXPECT_EQ(MapList(), (Rows_{"<off>", "Old", "New"}));
}

TEST_F(MainWindowTest, UnreachableKeyboardIsToldOnce) {
    ::unsetenv("DISPLAY");
    if (ZeltaSelectKeyboard("x11") != 0) GTEST_SKIP() << "no x11 backend built in";
    WriteFile(file_, kConfig);
    std::string caption;
    std::string message;
    int boxes = 0;
    bool shows_whole = false;
    window_ = std::make_unique<MainWindow>(file_, std::nullopt, look_);
    window_->Create();
    // Selecting the x11 backend succeeds even without a display; the failure shows only once the
    // window has been created.
    ASSERT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 0);
    auto modal = WhenModal([&] {
        if (ui::Dialog* box = ui::FindDialog(kMessageBoxTemplate)) {
            ++boxes;
            caption = box->Caption();
            message = box->ItemText(kMessageTextId);
            QWidget* text = box->ItemWidget(kMessageTextId);
            // The height the wrapped text needs at the label's width must not exceed the label's
            // height, or part of the message would be cut off.
            shows_whole = text->heightForWidth(text->width()) <= text->height();
            PressMessageBoxButton(1);
        }
    });
    EXPECT_TRUE(window_->NoticeKeyboardProblem());
    EXPECT_FALSE(window_->NoticeKeyboardProblem()) << "told once";
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(caption, "Keyboard not reachable");
    EXPECT_NE(message.find("DISPLAY"), std::string::npos) << message;
    EXPECT_EQ(message, KeyboardNoticeText(ZeltaKeyboardError()));
    EXPECT_TRUE(shows_whole);
}

// On a desktop that does not tell the focused application, the reason is
// told once, in a box of its own; no reason, no box.
TEST_F(MainWindowTest, UnfollowedFocusIsToldOnce) {
    Open(kConfig);
    std::string caption;
    std::string message;
    int boxes = 0;
    auto modal = WhenModal([&] {
        if (ui::Dialog* box = ui::FindDialog(kMessageBoxTemplate)) {
            ++boxes;
            caption = box->Caption();
            message = box->ItemText(kMessageTextId);
            PressMessageBoxButton(1);
        }
    });
    // An empty reason neither opens a box nor uses up the one telling: the timer stays armed, and
    // the real reason below is still reported.
    EXPECT_FALSE(window_->NoticeFocusProblem(""));
    const std::string reason = "KDE Plasma does not tell programs which window has the focus.";
    EXPECT_TRUE(window_->NoticeFocusProblem(reason));
    EXPECT_FALSE(window_->NoticeFocusProblem(reason)) << "told once";
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(caption, "Application rules");
    EXPECT_EQ(message, reason);
}

// Runs in a child process whose hook library has another version stamp.
TEST_F(MainWindowTest, VersionMismatchChild) {
    if (std::getenv("ZELTA_VERSION_CHILD") == nullptr) GTEST_SKIP() << "runs as a child only";
    ASSERT_NE(GETZELTAVERSION(), kVersionStamp) << "the library of another stamp is not loaded";
    WriteFile(file_, "[ZELTA]\nMAPS=Old\n[Old]\n30_N=x\n");
    std::string caption;
    std::string message;
    // Armed before Open, because the box appears while the window is being created.
    auto modal = WhenModal([&] {
        if (ui::Dialog* box = ui::FindDialog(kMessageBoxTemplate)) {
            caption = box->Caption();
            message = box->ItemText(kMessageTextId);
            PressMessageBoxButton(1);
        }
    });
    // With nullptr the legacy file written above stays in place.
    Open(nullptr);
    EXPECT_TRUE(window_->Stopped());
    EXPECT_EQ(caption, "Sorry");
    EXPECT_EQ(message,
              "zelta and libzeltalib.so have different version numbers.\r\n\r\n"
              "Please install only one version and delete all the others.");
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 0) << "the hook is not installed";
    // Closing the window is when an installed hook would save the current map, so the file is
    // examined only afterwards; the missing "Selected" shows that nothing was saved.
    window_.reset();
    // Only the legacy conversion, which runs before the check, changed the file.
    EXPECT_EQ(zelta::testing::Keys(file_, "MAPS"), Rows_{"Old"});
    EXPECT_EQ(zelta::testing::Value(file_, "ZELTA", "Selected"), "<missing>");
}

TEST(VersionMismatchTest, SorryBoxAndNoHook) {
    ScratchFolder folder;
    // Starts this test binary again with a filter for the one child test. The variable keeps that
    // test from skipping itself, and the library path makes the loader find the library with the
    // other stamp.
    ChildProcess child("/proc/self/exe", {"--gtest_filter=MainWindowTest.VersionMismatchChild"},
                       {"ZELTA_VERSION_CHILD=1", "QT_QPA_PLATFORM=offscreen",
                        "LD_LIBRARY_PATH=" + BinaryDir() + "/otherstamp"},
                       folder / "child");
    EXPECT_EQ(child.Wait(), 0) << child.Out() << child.Err();
    // A skipped test also exits with 0, so the summary has to say that one test really passed.
    EXPECT_NE(child.Out().find("[  PASSED  ] 1 test"), std::string::npos) << child.Out();
}

}  // namespace
}  // namespace zelta::app::testing
