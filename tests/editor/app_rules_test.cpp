// The dialog "Application rules" through its own windows, opened from the
// map tool: the rules in order with their marks, Add, Change, Remove and
// the moves, each checked in the file's bytes; what the prompt refuses; the
// pattern taken from the next application that gets the focus; and the main
// window's title, list and tray once a rule gives the current map.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <string>
#include <vector>

#include "editor/desktop/tray_indicator.h"
#include "platform/ui/combo_box.h"
#include "resources/ids/app_rules_ids.h"
#include "tests/editor/map_tool_fixture.h"

namespace zelta::app::testing {
namespace {

namespace apprules_ids = resources::apprules_ids;
namespace apprule_ids = resources::apprule_ids;
using Rows = std::vector<std::string>;

// Comments, a blank line and spaces around "=" among the rules, and a section
// after them: all of it must survive every write byte for byte.
constexpr const char* kHead =
    "[MAPS]\nGreek=\nSymbols=\n+acute=\n"
    "[Greek]\n30_N=a\n[Symbols]\n30_N=s\n[+acute]\n30_N=x\n"
    "; rules for the desktop\n"
    "[Applications]\n"
    "; browsers\n";
constexpr const char* kFirefox = "firefox=<off>\n";
// The spaces around "=" show how a line was written: they stay when only the map changes, and are
// gone ("org.gnome.TextEditor=Greek") when a change of order or pattern writes the rule anew.
constexpr const char* kEditor = "org.gnome.TextEditor = Greek\n";
constexpr const char* kBetween = "\n; terminals\n";
constexpr const char* kTerm = "*term*=Symbols\n";
constexpr const char* kXterm = "xterm=Greek\n";  // never used: *term* comes first
constexpr const char* kGimp = "gimp=Nothing\n";  // no such map
// Selected=1 makes Greek the chosen map, the one in force while no rule matches. The section also
// shows that a new rule goes after the last rule and not to the end of the file.
constexpr const char* kTail = "\n[ZELTA]\nSelected=1\nMessageShowTime=0\nDoBeep=1\n";

// kHead without its last line, the comment after the header.
std::string Before(const std::string& head) {
    // Cuts at the comment, so the result ends with "[Applications]\n". Tests use it where the
    // rules are expected directly below the header, with "; browsers" pushed down behind them.
    return head.substr(0, head.rfind("; browsers\n"));
}

// The expected files of the tests are put together from these same pieces, so each comparison
// covers the whole file and shows which piece a write moved or changed.
std::string Config() {
    return std::string(kHead) + kFirefox + kEditor + kBetween + kTerm + kXterm + kGimp + kTail;
}

// The helpers queue steps in script_, named by the dialog they act on, and the dialogs are worked
// through when Run() is called. Steps that read store into variables of the test by reference or
// pointer, so these must outlive Run() and hold nothing useful before it; the expectations
// therefore come after it.
class AppRulesTest : public MapToolTest {
  protected:
    // The file is written before the window opens, so that the rules are there from the start. A
    // test with other contents writes its own file and repeats the two calls below.
    void OpenRules() {
        WriteFile(file_, Config());
        Open(nullptr);
        Press(maptool_ids::kRules);
    }
    // Runs the steps from the main window's Maptool button to the map tool's
    // < Back, which the test's steps end with.
    void Run() {
        // Queued last, because the map tool comes back to the front once the rules dialog is
        // closed; a test must queue RulesBack() before it calls Run().
        script_.On("MAPTOOL", "< Back",
                   [](ui::Dialog& tool) { tool.Button(maptool_ids::kBack)->click(); });
        RunMapTool();
    }

    // --- Steps in APPRULES ---
    void Choose(const std::string& pattern) {
        script_.On("APPRULES", "choose " + pattern, [pattern](ui::Dialog& rules) {
            ui::ListBox* list = rules.List(apprules_ids::kRuleList);
            for (int i = 0; i < list->Count(); ++i) {
                // A row is the pattern, the map and perhaps a mark, separated by tabs:
                // "xterm\tGreek\tnever used" is found by "xterm". A pattern that no row has leaves
                // the choice as it was.
                if (list->Text(i).substr(0, list->Text(i).find('\t')) == pattern) {
                    list->SetCurSel(i);
                    // The notification is sent by hand after the selection is set, so that the
                    // dialog handles the choice as it would a user's, with the problem text for
                    // the new row.
                    rules.Notify(apprules_ids::kRuleList, ui::kLbnSelChange);
                }
            }
        });
    }
    void PressInRules(int id) {
        script_.On("APPRULES", "press " + std::to_string(id),
                   [id](ui::Dialog& rules) { rules.Button(id)->click(); });
    }
    // Each read replaces rows, so a variable passed twice keeps the later state. The problem text
    // belongs to the chosen rule: queue Choose() first to read that of another one.
    void ReadRules(Rows& rows, std::string* problem = nullptr, std::string* chosen = nullptr) {
        script_.On("APPRULES", "read", [&rows, problem, chosen](ui::Dialog& rules) {
            ui::ListBox* list = rules.List(apprules_ids::kRuleList);
            // The qualified name reaches the function that reads a list box; plain Rows would be
            // the vector alias declared above.
            rows = zelta::app::testing::Rows(*list);
            if (problem != nullptr) *problem = rules.ItemText(apprules_ids::kProblem);
            if (chosen != nullptr) {
                *chosen = list->CurSel() == ui::kLbErr ? "(none)" : list->Text(list->CurSel());
            }
        });
    }
    void RulesBack() { PressInRules(apprules_ids::kBack); }

    // --- Steps in APPRULE ---
    // Replaces the pattern with pattern (typed), picks map (none: as it
    // stands) and presses OK.
    void EnterRule(const std::string& pattern, const std::string& map = {},
                   std::string* before = nullptr) {
        // The text goes in as key presses, as a user would type it, after the old pattern is
        // deleted; an empty pattern thus leaves the field empty. before gets the pattern the
        // prompt opened with, so it is read first. A refused pattern keeps the prompt open, and
        // the next step must then answer the box.
        script_.On("APPRULE", "enter " + pattern, [pattern, map, before](ui::Dialog& ask) {
            if (before != nullptr) *before = ask.ItemText(apprule_ids::kPattern);
            ui::Edit* field = ask.EditItem(apprule_ids::kPattern);
            field->setFocus();
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            // fromLatin1 turns each byte into one character, so patterns given here must be ASCII.
            QTest::keyClicks(field, QString::fromLatin1(pattern.c_str()));
            if (!map.empty()) {
                ui::ComboBox* maps = ask.Combo(apprule_ids::kMap);
                maps->SetCurSel(maps->FindExact(-1, map));
            }
            ask.Button(apprule_ids::kOk)->click();
        });
    }
    void RuleBack() {
        script_.On("APPRULE", "< Back",
                   [](ui::Dialog& ask) { ask.Button(apprule_ids::kBack)->click(); });
    }

    // Reads the disk at each call, so called inside a step it shows the file as it is between two
    // changes.
    std::string File() { return ReadFile(file_); }
};

// The same list is read three times with another rule chosen each time, because the dialog
// explains the problem of the chosen rule alone. One rule has no problem, one is shadowed by an
// earlier pattern, and one names a map that does not exist.
TEST_F(AppRulesTest, ListsTheRulesInFileOrderWithTheirMarks) {
    OpenRules();
    Rows rows;
    std::string problem_of_first, problem_of_xterm, problem_of_gimp, chosen;
    std::string list_name, spoken, caption;
    std::vector<std::string> maps;
    ReadRules(rows, &problem_of_first, &chosen);
    script_.On("APPRULES", "look", [&](ui::Dialog& rules) {
        caption = rules.Caption();
        QWidget* list = rules.ItemWidget(apprules_ids::kRuleList);
        list_name =
            QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name).toStdString();
        // Rows count from 0, so 4 is the fifth rule, gimp. The spoken text replaces the tabs with
        // words.
        spoken = rules.List(apprules_ids::kRuleList)->SpokenText(4);
    });
    Choose("xterm");
    ReadRules(rows, &problem_of_xterm);
    Choose("gimp");
    ReadRules(rows, &problem_of_gimp);
    PressInRules(apprules_ids::kAdd);
    script_.On("APPRULE", "the maps", [&](ui::Dialog& ask) {
        ui::ComboBox* combo = ask.Combo(apprule_ids::kMap);
        for (int i = 0; i < combo->Count(); ++i) maps.push_back(combo->Text(i));
        ask.Button(apprule_ids::kBack)->click();
    });
    RulesBack();
    Run();
    EXPECT_EQ(caption, "Mirla - Application rules");
    // "*term*" matches "xterm" with "x" for the first star and nothing for the second, and it
    // stands earlier, so the xterm rule gets its mark.
    EXPECT_EQ(rows, (Rows{"firefox\t<off>", "org.gnome.TextEditor\tGreek", "*term*\tSymbols",
                          "xterm\tGreek\tnever used", "gimp\tNothing\tno such map"}));
    EXPECT_EQ(chosen, "firefox\t<off>") << "the first rule starts chosen";
    EXPECT_EQ(problem_of_first, "");
    EXPECT_EQ(problem_of_xterm,
              "The rule *term* comes first and matches every application this one does: this "
              "rule is never used.");
    EXPECT_EQ(problem_of_gimp, "No map Nothing is loaded: the rule is ignored.");
    EXPECT_EQ(list_name, "Rules, the first that matches wins");
    EXPECT_EQ(spoken, "gimp gives Nothing, no such map");
    EXPECT_EQ(maps, (Rows{"<off>", "Greek", "Symbols"})) << "no dead-key map";
    EXPECT_EQ(File(), Config()) << "looking writes nothing";
}

// The new line is expected between kGimp and the blank line that opens kTail. The library is asked
// afterwards with an application that had no rule when the window opened, so the right answer
// needs the rule just added.
TEST_F(AppRulesTest, AddWritesOneLineAfterTheLastRuleAndTheLibraryFollowsIt) {
    OpenRules();
    Rows rows;
    std::string chosen, before;
    PressInRules(apprules_ids::kAdd);
    EnterRule("kitty", "Symbols", &before);
    ReadRules(rows, nullptr, &chosen);
    RulesBack();
    Run();
    EXPECT_EQ(before, "");
    EXPECT_EQ(File(), std::string(kHead) + kFirefox + kEditor + kBetween + kTerm + kXterm + kGimp +
                          "kitty=Symbols\n" + kTail);
    EXPECT_EQ(rows.back(), "kitty\tSymbols");
    EXPECT_EQ(chosen, "kitty\tSymbols") << "the new rule is chosen";
    ZeltaSetFocusedApplication("kitty", "kitty");
    EXPECT_EQ(GETSELECTED(), INDEXBYMAP("Symbols")) << "the library reloaded the rules";
}

// The file has no [Applications] section and ends in a comment. The old text must stay as an
// unchanged start, and the search begins behind it, so that what separates the new section from it
// is left open.
TEST_F(AppRulesTest, AFirstRuleMakesTheSectionAtTheEnd) {
    const std::string config = "[MAPS]\nGreek=\n[Greek]\n30_N=a\n; the end\n";
    WriteFile(file_, config);
    Open(nullptr);
    Press(maptool_ids::kRules);
    PressInRules(apprules_ids::kAdd);
    EnterRule("firefox", "<off>");
    RulesBack();
    Run();
    const std::string file = File();
    EXPECT_EQ(file.substr(0, config.size()), config);
    EXPECT_NE(file.find("[Applications]\nfirefox=<off>\n", config.size()), std::string::npos)
        << file;
}

// With the pattern unchanged the line is edited where it stands: its spaces and the comments
// around it stay, unlike when the pattern changes.
TEST_F(AppRulesTest, ChangingTheMapRewritesOnlyThatLine) {
    OpenRules();
    Rows rows;
    std::string before;
    Choose("org.gnome.TextEditor");
    PressInRules(apprules_ids::kChange);
    EnterRule("org.gnome.TextEditor", "Symbols", &before);
    ReadRules(rows);
    RulesBack();
    Run();
    EXPECT_EQ(before, "org.gnome.TextEditor");
    EXPECT_EQ(File(), std::string(kHead) + kFirefox + "org.gnome.TextEditor = Symbols\n" +
                          kBetween + kTerm + kXterm + kGimp + kTail)
        << "the line keeps its spaces";
    EXPECT_EQ(rows[1], "org.gnome.TextEditor\tSymbols");
}

// A new pattern keeps its place among the rules: the rules from it on are
// written again in their order after the last rule that stays.
TEST_F(AppRulesTest, ChangingThePatternKeepsTheRuleInItsPlace) {
    OpenRules();
    Rows rows;
    Choose("xterm");
    PressInRules(apprules_ids::kChange);
    // No map is given, so the prompt keeps Greek. "*term*" does not match "urxvt", which is why
    // the mark is gone from the row afterwards.
    EnterRule("urxvt");
    ReadRules(rows);
    RulesBack();
    Run();
    EXPECT_EQ(File(), std::string(kHead) + kFirefox + kEditor + kBetween + kTerm + "urxvt=Greek\n" +
                          kGimp + kTail);
    EXPECT_EQ(rows, (Rows{"firefox\t<off>", "org.gnome.TextEditor\tGreek", "*term*\tSymbols",
                          "urxvt\tGreek", "gimp\tNothing\tno such map"}))
        << "no longer shadowed";
}

// Moving *term* up turns the order firefox, editor, *term*, xterm, gimp into firefox, *term*,
// editor, xterm, gimp. Only firefox is still in its place before the first difference, so the
// other four are written behind it, xterm and gimp too, and kBetween ends up after them all.
// Moving firefox down then changes the first place itself, and no rule stays.
TEST_F(AppRulesTest, MovesChangeTheOrderInOneWrite) {
    OpenRules();
    Rows after_up, after_down;
    std::string chosen;
    std::string file_after_up;
    Choose("*term*");
    PressInRules(apprules_ids::kMoveUp);
    ReadRules(after_up, nullptr, &chosen);
    // Reads the file between the two moves; after Run() the result of the second one has replaced
    // it.
    script_.On("APPRULES", "the file", [&](ui::Dialog&) { file_after_up = File(); });
    Choose("firefox");
    PressInRules(apprules_ids::kMoveDown);
    ReadRules(after_down);
    RulesBack();
    Run();
    EXPECT_EQ(after_up, (Rows{"firefox\t<off>", "*term*\tSymbols", "org.gnome.TextEditor\tGreek",
                              "xterm\tGreek\tnever used", "gimp\tNothing\tno such map"}));
    EXPECT_EQ(chosen, "*term*\tSymbols") << "the moved rule stays chosen";
    // The comments stay byte for byte where they were; the rules that moved
    // follow the last one that stayed.
    EXPECT_EQ(file_after_up, std::string(kHead) + kFirefox + kTerm +
                                 "org.gnome.TextEditor=Greek\n" + kXterm + kGimp + kBetween +
                                 kTail);
    EXPECT_EQ(after_down, (Rows{"*term*\tSymbols", "firefox\t<off>", "org.gnome.TextEditor\tGreek",
                                "xterm\tGreek\tnever used", "gimp\tNothing\tno such map"}));
    // With no rule left to follow, the rules come right after the header.
    EXPECT_EQ(File(), Before(kHead) + kTerm + kFirefox + "org.gnome.TextEditor=Greek\n" + kXterm +
                          kGimp + "; browsers\n" + kBetween + kTail);
    ZeltaSetFocusedApplication("Navigator", "firefox");
    // Index 0 is <off>, the map that firefox's rule gives, so the rule was still found after it
    // had moved to second place.
    EXPECT_EQ(GETSELECTED(), 0) << "firefox's rule still applies";
}

// Up on the first rule and Down on the last have no neighbour to change places with. Writing the
// whole list anew would show in the bytes, since the spaces in kEditor would be lost.
TEST_F(AppRulesTest, MovesPastTheEndsWriteNothing) {
    OpenRules();
    Rows rows;
    Choose("firefox");
    PressInRules(apprules_ids::kMoveUp);
    Choose("gimp");
    PressInRules(apprules_ids::kMoveDown);
    ReadRules(rows);
    RulesBack();
    Run();
    EXPECT_EQ(File(), Config());
    EXPECT_EQ(rows.front(), "firefox\t<off>");
}

// Removing row 1 moves *term* from row 2 into its place, and the choice falls on it. The blank
// line and the comment behind the removed rule stay in the file.
TEST_F(AppRulesTest, RemoveDeletesOnlyThatRuleAndChoosesTheNext) {
    OpenRules();
    Rows rows;
    std::string chosen;
    Choose("org.gnome.TextEditor");
    PressInRules(apprules_ids::kRemove);
    ReadRules(rows, nullptr, &chosen);
    RulesBack();
    Run();
    EXPECT_EQ(File(), std::string(kHead) + kFirefox + kBetween + kTerm + kXterm + kGimp + kTail);
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(chosen, "*term*\tSymbols");
}

// Each refused pattern is told in a box, and the prompt stays for the next
// try; nothing is written.
TEST_F(AppRulesTest, ThePromptRefusesWhatTheFileOrTheLibraryCannotKeep) {
    struct Case {
        std::string pattern;
        const char* message;
    };
    // Every pattern breaks one rule of its own. "FireFox" differs from an existing rule in letter
    // case alone, and 256 bytes is one more than the longest pattern allowed.
    const Case cases[] = {
        {"",
         "Type a pattern: the name of an application, such as firefox, or a pattern such as "
         "*term*."},
        {"a=b", "A pattern cannot hold \"=\": in the file it separates the pattern from the map."},
        {"FireFox",
         "There is a rule for firefox already; letter case does not count in a "
         "pattern."},
        {" kitty", "A pattern cannot begin or end with a space: the file would drop it."},
        {";kitty",
         "A pattern cannot begin with ;, # or [: the file would read the line as a "
         "comment or a section."},
        {std::string(256, 'k'),
         "The pattern is 256 bytes long; the library keeps patterns of up to 255 bytes."},
    };
    OpenRules();
    PressInRules(apprules_ids::kAdd);
    // Made at full size before the loop, because the queued steps keep pointers to its elements
    // until Run(); a vector that grew would move them.
    std::vector<std::string> told(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Each refusal takes two steps: the pattern is entered, then the box is closed. The prompt
        // is still open for the next pattern, which first deletes the refused one.
        EnterRule(cases[i].pattern);
        AnswerBox(1, &told[i]);
    }
    // A line break cannot be typed into the one-line field; pasted in, it
    // is refused too.
    std::string line_break;
    script_.On("APPRULE", "a line break", [](ui::Dialog& ask) {
        ask.SetItemText(apprule_ids::kPattern, "a\nb");
        ask.Button(apprule_ids::kOk)->click();
    });
    AnswerBox(1, &line_break);
    // The last refusal has left the prompt open too, so it must be closed before the rules dialog
    // can take its own step.
    RuleBack();
    RulesBack();
    Run();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(told[i], cases[i].message) << "pattern \"" << cases[i].pattern << "\"";
    }
    if (!line_break.empty()) {
        EXPECT_EQ(line_break, "A pattern is one line: it cannot hold a line break.");
    }
    EXPECT_EQ(File(), Config());
}

// The search for an equal pattern must leave out the rule being changed, or "Firefox" would be
// refused as a second firefox, as it is when adding. The changed pattern stands first, so no rule
// stays before it: all five are written below the header, and the editor's line loses its spaces.
TEST_F(AppRulesTest, ARuleKeepsItsOwnPatternInAnotherLetterCase) {
    OpenRules();
    Choose("firefox");
    PressInRules(apprules_ids::kChange);
    EnterRule("Firefox");
    RulesBack();
    Run();
    EXPECT_EQ(File(), Before(kHead) + "Firefox=<off>\n" + "org.gnome.TextEditor=Greek\n" + kTerm +
                          kXterm + kGimp + "; browsers\n" + kBetween + kTail);
}

// Picking is driven by hand: the test sets the focused application and sends the timer message
// itself, so that each check of the focus happens at a known moment.
TEST_F(AppRulesTest, ThePatternComesFromTheNextApplicationThatGetsTheFocus) {
    OpenRules();
    std::string before_focus, after_focus, note;
    PressInRules(apprules_ids::kAdd);
    script_.On("APPRULE", "pick", [&](ui::Dialog& ask) {
        // An application that had the focus before the button is not taken.
        ZeltaSetFocusedApplication("gedit", "Gedit");
        ask.Button(apprule_ids::kPick)->click();
        // This first tick finds the focus where it was when the button was pressed, and the field
        // must stay empty.
        ask.SendMessage(ui::kWmTimer, apprule_ids::kPickTimer, 0);
        before_focus = ask.ItemText(apprule_ids::kPattern);
        ZeltaSetFocusedApplication("Navigator", "Firefox-esr");
        // Now the application is another one than at the button, so this tick fills in the
        // pattern. Its name and class differ on purpose, to show which of the two is taken.
        ask.SendMessage(ui::kWmTimer, apprule_ids::kPickTimer, 0);
        after_focus = ask.ItemText(apprule_ids::kPattern);
        note = ask.ItemText(apprule_ids::kPickNote);
        ui::ComboBox* maps = ask.Combo(apprule_ids::kMap);
        maps->SetCurSel(maps->FindExact(-1, "Greek"));
        // OK is pressed in the same step, as EnterRule() would type over the pattern just picked.
        ask.Button(apprule_ids::kOk)->click();
    });
    RulesBack();
    Run();
    EXPECT_EQ(before_focus, "");
    EXPECT_EQ(after_focus, "Firefox-esr") << "the class, which names the application";
    EXPECT_EQ(note, "Taken from the application Navigator (class Firefox-esr).");
    EXPECT_NE(File().find("gimp=Nothing\nFirefox-esr=Greek\n"), std::string::npos) << File();
}

// The map a rule gives shows in the title with the rule, in the list and in
// the tray; silently, and the chosen map comes back with the old title.
TEST_F(AppRulesTest, TheTitleListAndTrayShowTheRulesMap) {
    // Works on the main window alone, so no steps are queued. Each change of the focused
    // application is followed by Tick(), after which title, list and tray are compared.
    WriteFile(file_, Config());
    Open(nullptr);
    TrayIndicator tray(*window_, "/opt/zelta");
    Tick();
    ASSERT_EQ(window_->Caption(), "Greek");
    // Drops beeps counted while the window opened, so that the count at the end belongs to the
    // rules' switches.
    beeps_ = 0;
    bool box_seen = false;
    // Records whether an information box opens during the switches; the last check fails if one
    // did.
    auto modal = WhenModal([&] { box_seen = ui::FindDialog(kInfoBoxTemplate) != nullptr; });

    // Both *term* and xterm match this application; the first in the file wins, so the map is
    // Symbols and the title names *term*, not xterm.
    ZeltaSetFocusedApplication("xterm", "XTerm");
    Tick();
    EXPECT_EQ(window_->Caption(), "Symbols (*term*)");
    EXPECT_EQ(window_->accessibleName().toStdString(), "Symbols (*term*) - Mirla");
    EXPECT_EQ(SelectedMap(), "Symbols");
    ui::ListBox& list = List(main_ids::kMapList);
    EXPECT_EQ(list.SpokenText(list.CurSel()), "Symbols, by the rule *term*");
    EXPECT_EQ(tray.ToolTip().toStdString(), "Mirla: Symbols (rule *term*)");

    ZeltaSetFocusedApplication("Navigator", "firefox");
    Tick();
    EXPECT_EQ(window_->Caption(), "Mirla (firefox)") << "the title when <off>, and the rule";
    EXPECT_EQ(SelectedMap(), "<off>");

    // No pattern matches kitty, so the map chosen by Selected=1 is back, and the row has no spoken
    // text of its own any more.
    ZeltaSetFocusedApplication("kitty", "kitty");
    Tick();
    EXPECT_EQ(window_->Caption(), "Greek") << "no rule: the title as before";
    EXPECT_EQ(SelectedMap(), "Greek");
    EXPECT_EQ(list.SpokenText(list.CurSel()), "");
    EXPECT_EQ(tray.ToolTip().toStdString(), "Mirla: Greek");
    // Lets events still in the queue run, so that a box opened by one of them would be seen before
    // the two checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(beeps_, 0) << "a rule's switch is silent";
    EXPECT_FALSE(box_seen);
}

}  // namespace
}  // namespace zelta::app::testing
