// The main window's Settings, Font, Hide, About and Help buttons, pressed as
// a user (or a screen reader) presses them, with the dialogs they open.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/dialogs/font_chooser.h"
#include "editor/main_window/version.h"
#include "editor/settings/settings_dialog.h"
#include "platform/help/help_viewer.h"
#include "platform/ui/check_box.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/edit.h"
#include "platform/ui/push_button.h"
#include "resources/ids/boxes_ids.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/support/accessible.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::Keys;
using zelta::testing::PressAndServe;
using zelta::testing::ReadFile;
using zelta::testing::ReplaceText;
using zelta::testing::Toggle;
using zelta::testing::Value;
using zelta::testing::WhenDialogOpens;
namespace font_ids = resources::font_ids;

// Presses the buttons of a main window living in the test's own process, then compares the
// dialogs, the settings in memory, the widgets and the configuration file. A press that opens a
// dialog returns only after the dialog has closed, so a test that must act in one arms a waiter
// beforehand, and that waiter works from inside the nested event loop. The object returned for it
// has to stay alive until the press is over. Tests that loop over cases reset window_ after each,
// so the next case opens a fresh window.
constexpr const char* kSettingsConfig =
    "[MAPS]\nWork=\n[Work]\n30_N=alpha\n"
    "[ZELTA]\nMessageShowTime=250\nDoBeep=1\nTitleWhenOff=Idle\nOnTop=0\n";

// What a message box showed.
struct Box {
    bool shown = false;
    // Filled in by AnswerBoxes() alone, which uses it to recognise a box it has already answered;
    // AnswerBox() leaves it 0.
    ui::WindowId id = 0;
    std::string caption;
    std::string message;
    std::vector<std::string> buttons;
};

class SettingsCommandsTest : public MainWindowTest {
  protected:
    void OpenShown(const char* config) {
        Open(config);
        window_->ShowWindow(ui::kSwShowNormal);
    }
    // Presses a button of the main window and serves events until what it
    // opened has closed again.
    void PressMain(int id) { ASSERT_TRUE(PressAndServe(window_->Button(id))); }

    // Answers the message boxes that open, in turn, with these buttons and
    // records them.
    [[nodiscard]] std::unique_ptr<QTimer> AnswerBoxes(std::vector<int> answers,
                                                      std::vector<Box>* boxes) {
        auto timer = std::make_unique<QTimer>();
        // The answers are copied into the callback but the record is held by pointer, so boxes
        // must outlive the returned timer.
        QObject::connect(timer.get(), &QTimer::timeout, [answers, boxes] {
            ui::Dialog* dialog = ui::FindDialog(kMessageBoxTemplate);
            // Once the answers are used up, a further box is neither recorded nor closed, so the
            // list must be long enough for the boxes a test can meet.
            if (dialog == nullptr || boxes->size() >= answers.size()) return;
            // The timer keeps firing while the press below serves events, so the same dialog can
            // be found again before it has closed. Its id tells it from the next box.
            if (!boxes->empty() && boxes->back().id == dialog->Id()) return;
            Box box;
            box.shown = true;
            box.id = dialog->Id();
            box.caption = dialog->Caption();
            box.message = dialog->ItemText(kMessageTextId);
            // Button ids run on without a gap from kFirstButtonId, so the first id without a
            // button ends the list.
            for (int id = kFirstButtonId; dialog->Button(id) != nullptr; ++id) {
                box.buttons.push_back(dialog->ItemText(id));
            }
            // Recorded before the press, because a timeout during the press must already find this
            // box in the list. The index into answers below also counts on it: with one box
            // recorded it is answers[0].
            boxes->push_back(box);
            EXPECT_TRUE(
                PressAndServe(dialog->Button(kFirstButtonId - 1 + answers[boxes->size() - 1])));
        });
        // The interval is in milliseconds, and the timer repeats until its owner destroys it.
        timer->start(5);
        return timer;
    }
    // Answers the next message box with button i and records it.
    [[nodiscard]] std::unique_ptr<QTimer> AnswerBox(int i, Box* box) {
        // The box is held by pointer and filled when the dialog opens, so it must live as long as
        // the returned timer.
        return WhenDialogOpens(kMessageBoxTemplate, [i, box](ui::Dialog* dialog) {
            box->shown = true;
            box->caption = dialog->Caption();
            box->message = dialog->ItemText(kMessageTextId);
            for (int id = kFirstButtonId; dialog->Button(id) != nullptr; ++id) {
                box->buttons.push_back(dialog->ItemText(id));
            }
            // Answers count from 1: 1 presses kFirstButtonId itself, 2 the button after it.
            EXPECT_TRUE(PressAndServe(dialog->Button(kFirstButtonId - 1 + i)));
        });
    }

    // A configuration file that cannot be written: its folder is a file.
    void UseUnwritableFile() {
        // A path that leads through a regular file cannot be opened by any user, whereas missing
        // permissions would not stop a test run as root.
        zelta::testing::WriteFile(folder_ / "plain", "not a folder");
        // The tests do this before they open the window, so the window has the unusable path from
        // its start.
        file_ = folder_ / "plain/zelta.ini";
    }
};

// --- Settings ---

TEST_F(SettingsCommandsTest, SettingsShowWhatIsInEffect) {
    struct Case {
        const char* settings;
        const char* duration;
        int beep;
        int on_top;
    } cases[] = {
        {"MessageShowTime=250\nDoBeep=1\nOnTop=0\n", "250", 1, 0},
        {"MessageShowTime=0\nDoBeep=0\nOnTop=1\n", "0", 0, 1},
        // Hand-edited: any beep value but 0 beeps, only 1 is topmost.
        {"DoBeep=5\nOnTop=3\n", "500", 1, 0},
    };
    for (const Case& c : cases) {
        // The third case has no MessageShowTime, so the 500 it expects is the default.
        OpenShown((std::string("[ZELTA]\nTitleWhenOff=Idle\n") + c.settings).c_str());
        // Expectations inside the callback are not checked if the dialog never opens; this flag
        // makes that a failure.
        bool seen = false;
        auto waiter = WhenDialogOpens("SETTINGS", [&](ui::Dialog* dialog) {
            seen = true;
            EXPECT_EQ(dialog->Caption(), "Mirla - Settings");
            EXPECT_EQ(dialog->ItemText(settings_ids::kDuration), c.duration) << c.settings;
            EXPECT_EQ(dialog->Check(settings_ids::kBeep)->GetCheck(), c.beep) << c.settings;
            EXPECT_EQ(dialog->Check(settings_ids::kOnTop)->GetCheck(), c.on_top) << c.settings;
            EXPECT_EQ(dialog->ItemText(settings_ids::kTitleWhenOff), "Idle");
            // Silent while the dialog is open.
            EXPECT_TRUE(window_->DialogOpen());
            EXPECT_EQ(GETSTATUS(ZELTA_STATUS_SILENT), 1);
            // Set is pressed without an edit, so what is written comes from the shown state:
            // DoBeep=5 is shown as checked and saved as 1, OnTop=3 is shown as unchecked and saved
            // as 0.
            EXPECT_TRUE(PressAndServe(dialog->Button(settings_ids::kSet)));
        });
        PressMain(main_ids::kSettings);
        EXPECT_TRUE(seen);
        EXPECT_FALSE(window_->DialogOpen());
        // Only 0 or 1 is ever written.
        EXPECT_EQ(Value(file_, "ZELTA", "DoBeep"), c.beep ? "1" : "0") << c.settings;
        EXPECT_EQ(Value(file_, "ZELTA", "OnTop"), c.on_top ? "1" : "0") << c.settings;
        EXPECT_EQ(window_->Topmost(), c.on_top == 1) << c.settings;
        window_.reset();
    }
}

TEST_F(SettingsCommandsTest, DurationIsTakenOnlyFrom0To9999) {
    struct Case {
        const char* typed;
        bool accepted;
        // In the refused rows this is 250, the value kSettingsConfig started with.
        int in_memory;
        const char* written;  // the line in the file
    } cases[] = {
        {"9999", true, 9999, "MessageShowTime=9999\n"},
        {"0", true, 0, "MessageShowTime=0\n"},
        {"10000", false, 250, nullptr},
        {"-1", false, 250, nullptr},
        // Only the first 9 characters are read: 123456789.
        {"1234567890", false, 250, nullptr},
        // Not a number reads as 0; the text itself is written.
        {"abc", true, 0, "MessageShowTime=abc\n"},
        {"  42", true, 42, "MessageShowTime=  42\n"},
        {"+7", true, 7, "MessageShowTime=+7\n"},
    };
    for (const Case& c : cases) {
        OpenShown(kSettingsConfig);
        const std::string before = ReadFile(file_);
        bool stayed_open = false;
        std::string shown_again;
        auto waiter = WhenDialogOpens("SETTINGS", [&](ui::Dialog* dialog) {
            ASSERT_TRUE(ReplaceText(dialog->ItemWidget(settings_ids::kDuration), c.typed));
            ASSERT_TRUE(Toggle(dialog->Check(settings_ids::kBeep)));
            ASSERT_TRUE(Toggle(dialog->Check(settings_ids::kOnTop)));
            ASSERT_TRUE(ReplaceText(dialog->ItemWidget(settings_ids::kTitleWhenOff), "Quiet"));
            EXPECT_TRUE(PressAndServe(dialog->Button(settings_ids::kSet)));
            // Set closes the dialog when the duration is accepted. The old pointer is only
            // compared here, and the return below keeps it from being used once the dialog is
            // gone.
            stayed_open = ui::FindDialog("SETTINGS") == dialog;
            if (!stayed_open) return;
            // A refused duration is replaced in the field by the one in effect, so the user sees
            // 250 again and not what was typed.
            shown_again = dialog->ItemText(settings_ids::kDuration);
            // The dialog is still open after a refusal, and PressMain() would not return until
            // something closes it.
            EXPECT_TRUE(PressAndServe(dialog->Button(settings_ids::kBack)));
        });
        PressMain(main_ids::kSettings);
        // Exactly one of the two must hold: the dialog stayed open or the duration was accepted.
        EXPECT_NE(stayed_open, c.accepted) << c.typed;
        EXPECT_EQ(window_->Settings().message_show_time, c.in_memory) << c.typed;
        // Beep, topmost and title are in effect either way.
        EXPECT_EQ(window_->Settings().do_beep, 0) << c.typed;
        EXPECT_EQ(window_->Settings().on_top, 1) << c.typed;
        EXPECT_EQ(window_->Settings().title_when_off, "Quiet") << c.typed;
        EXPECT_TRUE(window_->Topmost()) << c.typed;
        const std::string after = ReadFile(file_);
        if (c.accepted) {
            // The raw text is searched, so the blanks in front of 42 must be in the file just as
            // they were typed.
            EXPECT_NE(after.find(c.written), std::string::npos) << c.typed << ":\n" << after;
            EXPECT_EQ(Value(file_, "ZELTA", "DoBeep"), "0");
            EXPECT_EQ(Value(file_, "ZELTA", "TitleWhenOff"), "Quiet");
            EXPECT_EQ(Value(file_, "ZELTA", "OnTop"), "1");
        } else {
            EXPECT_EQ(shown_again, "250") << c.typed;
            // After a refusal memory and file differ: beep, topmost and title have changed in the
            // running program, yet none of them has reached the file.
            EXPECT_EQ(after, before) << c.typed << ": nothing is written";
        }
        window_.reset();
    }
}

TEST_F(SettingsCommandsTest, EmptyTitleAndTheOrderOfTheWrites) {
    OpenShown("[MAPS]\nWork=\n");
    auto waiter = WhenDialogOpens("SETTINGS", [&](ui::Dialog* dialog) {
        EXPECT_EQ(dialog->ItemText(settings_ids::kTitleWhenOff), "Mirla");
        ASSERT_TRUE(ReplaceText(dialog->ItemWidget(settings_ids::kTitleWhenOff), ""));
        EXPECT_TRUE(PressAndServe(dialog->Button(settings_ids::kSet)));
    });
    PressMain(main_ids::kSettings);
    // The file had no [ZELTA] section, so the order of its keys now is the order in which they
    // were written.
    EXPECT_EQ(Keys(file_, "ZELTA"),
              (std::vector<std::string>{"MessageShowTime", "DoBeep", "TitleWhenOff", "OnTop"}));
    // An empty title is saved as a key with nothing after the equals sign; leaving the key out
    // would bring back the default, Mirla, at the next start.
    EXPECT_NE(ReadFile(file_).find("TitleWhenOff=\n"), std::string::npos) << ReadFile(file_);
    // The title follows at its next refresh: picking "<off>" in the list.
    EXPECT_EQ(window_->Caption(), "Mirla");
    // Entry 0 is "<off>". The selection is made from code, so the test also sends the notification
    // that a user's pick would cause.
    List(main_ids::kMapList).SetCurSel(0);
    window_->Notify(main_ids::kMapList, ui::kLbnSelChange);
    EXPECT_EQ(window_->Caption(), "");
}

TEST_F(SettingsCommandsTest, LongTitleIsCutTo15) {
    OpenShown(kSettingsConfig);
    auto waiter = WhenDialogOpens("SETTINGS", [&](ui::Dialog* dialog) {
        ASSERT_TRUE(ReplaceText(dialog->ItemWidget(settings_ids::kTitleWhenOff),
                                "A title of twenty-five ch"));
        EXPECT_TRUE(PressAndServe(dialog->Button(settings_ids::kSet)));
    });
    PressMain(main_ids::kSettings);
    // "A title of " takes 11 characters, which leaves room for 4 of the next word. Memory and file
    // hold the same shortened text.
    EXPECT_EQ(window_->Settings().title_when_off, "A title of twen");
    EXPECT_EQ(Value(file_, "ZELTA", "TitleWhenOff"), "A title of twen");
}

TEST_F(SettingsCommandsTest, BackChangesNothing) {
    OpenShown(kSettingsConfig);
    const std::string before = ReadFile(file_);
    auto waiter = WhenDialogOpens("SETTINGS", [&](ui::Dialog* dialog) {
        // 1000 lies within the accepted range, so it is Back and not the range check that keeps it
        // out.
        ASSERT_TRUE(ReplaceText(dialog->ItemWidget(settings_ids::kDuration), "1000"));
        ASSERT_TRUE(Toggle(dialog->Check(settings_ids::kOnTop)));
        EXPECT_TRUE(PressAndServe(dialog->Button(settings_ids::kBack)));
    });
    PressMain(main_ids::kSettings);
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_EQ(window_->Settings().message_show_time, 250);
    EXPECT_EQ(window_->Settings().on_top, 0);
    EXPECT_FALSE(window_->Topmost());
}

TEST_F(SettingsCommandsTest, UnwritableFileIsToldOnceAndTheSettingsHold) {
    UseUnwritableFile();
    OpenShown(nullptr);
    std::vector<Box> notices;
    // One answer is ready for each of the four writes. If all of them were reported, every box
    // would still be closed and the count below would show 4.
    auto answers = AnswerBoxes({1, 1, 1, 1}, &notices);
    auto waiter = WhenDialogOpens("SETTINGS", [&](ui::Dialog* dialog) {
        ASSERT_TRUE(ReplaceText(dialog->ItemWidget(settings_ids::kDuration), "750"));
        EXPECT_TRUE(PressAndServe(dialog->Button(settings_ids::kSet)));
    });
    PressMain(main_ids::kSettings);
    // Only the first of the four writes is reported.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].caption, "File access problem");
    // The failed write does not undo the setting, which stays in effect for the running program.
    EXPECT_EQ(window_->Settings().message_show_time, 750);
    EXPECT_EQ(ui::FindDialog("SETTINGS"), nullptr);
}

// --- Font ---

// Runs the Font command; in the chooser picks the face named pick (nullptr:
// none) and presses press. Returns the chooser's caption and preselection.
struct FontRun {
    std::string caption;
    std::string preselected;
};

FontRun PressFont(MainWindow& window, const char* pick, int press) {
    FontRun run;
    // The callback refers to run and to the parameters, which is sound because the press below
    // returns only after the chooser has closed.
    auto waiter = WhenDialogOpens(kFontChooserTemplate, [&](ui::Dialog* dialog) {
        ui::ComboBox* faces = dialog->Combo(font_ids::kFaces);
        run.caption = dialog->Caption();
        // With nothing selected there is no entry to read, so the text is asked for only when
        // CurSel() gives a real index.
        run.preselected = faces->CurSel() == ui::kCbErr ? "(none)" : faces->Text(faces->CurSel());
        if (pick != nullptr) {
            // -1 starts the search before the first entry, so the whole list is covered.
            const int index = faces->FindExact(-1, pick);
            ASSERT_NE(index, ui::kCbErr) << pick << " is not offered";
            faces->SetCurSel(index);
        }
        // The chooser is closed by this press whichever button the caller names, which lets the
        // outer press return.
        EXPECT_TRUE(PressAndServe(dialog->Button(press)));
    });
    EXPECT_TRUE(PressAndServe(window.Button(main_ids::kFont)));
    return run;
}

TEST_F(SettingsCommandsTest, FontChoosesTheDisplayFaceAndEvensTheRows) {
    OpenShown(kSettingsConfig);
    FontRun run = PressFont(*window_, "Liberation Mono", font_ids::kOk);
    EXPECT_EQ(run.caption, "Choose a font to display!");
    EXPECT_EQ(run.preselected, "(none)") << "Times New Roman is not installed here";
    EXPECT_EQ(Value(file_, "ZELTA", "DisplayFont"), "Liberation Mono");
    EXPECT_EQ(Value(file_, "ZELTA", "DisplayFontCSet"), "0");
    // QFontInfo describes the font Qt really uses after matching; the QFont itself would only
    // repeat the family that was asked for, installed or not.
    QFontInfo picker(window_->ItemFont(main_ids::kCharacterPicker));
    QFontInfo text(window_->ItemFont(main_ids::kTextEdit));
    QFontInfo texts(window_->ItemFont(main_ids::kTextList));
    EXPECT_EQ(picker.family(), "Liberation Mono");
    // The face is shared but the sizes are not: 18 pixels in the character picker, 14 in the text
    // field.
    EXPECT_EQ(picker.pixelSize(), 18);
    EXPECT_EQ(text.family(), "Liberation Mono");
    EXPECT_EQ(text.pixelSize(), 14);
    EXPECT_EQ(texts.family(), "Liberation Mono");
    // Faces differ in row height, so the key list has to follow the text list or their rows would
    // no longer stand side by side.
    EXPECT_EQ(List(main_ids::kKeyList).ItemHeight(), List(main_ids::kTextList).ItemHeight());

    // The next use preselects it; a symbol face comes with its character set.
    run = PressFont(*window_, "Standard Symbols PS", font_ids::kOk);
    EXPECT_EQ(run.preselected, "Liberation Mono");
    EXPECT_EQ(Value(file_, "ZELTA", "DisplayFont"), "Standard Symbols PS");
    EXPECT_EQ(Value(file_, "ZELTA", "DisplayFontCSet"), "2");
    // Qt names the face with its foundry.
    EXPECT_TRUE(QFontInfo(window_->ItemFont(main_ids::kTextList))
                    .family()
                    .startsWith("Standard Symbols PS"));
    EXPECT_EQ(List(main_ids::kKeyList).ItemHeight(), List(main_ids::kTextList).ItemHeight());
}

TEST_F(SettingsCommandsTest, FontCancelledOrWithoutChoiceChangesNothing) {
    struct Case {
        const char* pick;
        int press;
    } cases[] = {
        {"Liberation Mono", font_ids::kCancel},
        // Times New Roman is not installed: nothing is selected, OK is Cancel.
        {nullptr, font_ids::kOk},
    };
    for (const Case& c : cases) {
        OpenShown(kSettingsConfig);
        const std::string before = ReadFile(file_);
        // A copy is taken before the command, to be compared with the field's font afterwards.
        const QFont font = window_->ItemFont(main_ids::kTextEdit);
        PressFont(*window_, c.pick, c.press);
        EXPECT_EQ(ReadFile(file_), before);
        EXPECT_EQ(window_->ItemFont(main_ids::kTextEdit), font);
        window_.reset();
    }
}

TEST_F(SettingsCommandsTest, HandEditedFaceLongerThan31) {
    // This name has 41 characters. It starts with the name of an installed face, but that must not
    // be enough to preselect Liberation Serif.
    const std::string face = "Liberation Serif with a name far too long";
    OpenShown(("[ZELTA]\nDisplayFont=" + face + "\n").c_str());
    FontRun run = PressFont(*window_, nullptr, font_ids::kCancel);
    EXPECT_EQ(run.preselected, "(none)");
    EXPECT_EQ(Value(file_, "ZELTA", "DisplayFont"), face) << "kept as it was";
    // Choosing a face replaces the whole long value, so nothing of the old name is left behind the
    // new one.
    run = PressFont(*window_, "Liberation Serif", font_ids::kOk);
    EXPECT_EQ(Value(file_, "ZELTA", "DisplayFont"), "Liberation Serif");
}

TEST_F(SettingsCommandsTest, FontOnAnUnwritableFileIsTold) {
    UseUnwritableFile();
    OpenShown(nullptr);
    Box notice;
    // The notice opens while the Font command is still running, so its answer has to be armed
    // before PressFont() is called.
    auto answer = AnswerBox(1, &notice);
    PressFont(*window_, "Liberation Mono", font_ids::kOk);
    EXPECT_EQ(notice.caption, "File access problem");
    EXPECT_EQ(QFontInfo(window_->ItemFont(main_ids::kTextEdit)).family(), "Liberation Mono")
        << "the command completes";
}

// --- Hide ---

TEST_F(SettingsCommandsTest, HideAsksFirst) {
    struct Case {
        int answer;
        bool hidden;
        const char* show_window;
    } cases[] = {{2, false, "<missing>"}, {1, true, "0"}};
    for (const Case& c : cases) {
        OpenShown(kSettingsConfig);
        Box box;
        auto answer = AnswerBox(c.answer, &box);
        PressMain(main_ids::kHide);
        EXPECT_EQ(box.caption, "Remember !");
        EXPECT_EQ(box.message,
                  "You are going to hide Mirla. From now on it will start automatically hidden. "
                  "\r\n\r\nTo make it visible again you will have to start it two times in "
                  "sequence.");
        EXPECT_EQ(box.buttons, (std::vector<std::string>{"OK", "I try it later"}));
        EXPECT_EQ(window_->isVisible(), !c.hidden) << c.answer;
        // "<missing>" is what Value() gives for a key the file does not have, so declining must
        // not even create the key. The 0 after OK is what keeps the next start hidden.
        EXPECT_EQ(Value(file_, "ZELTA", "ShowWindow"), c.show_window) << c.answer;
        // The hook keeps translating while the window is hidden.
        EXPECT_EQ(GETSTATUS(ZELTA_STATUS_KEYBOARD_WORKING), 1);
        window_.reset();
    }
}

TEST_F(SettingsCommandsTest, HideOnAnUnwritableFileIsTold) {
    UseUnwritableFile();
    OpenShown(nullptr);
    std::vector<Box> boxes;
    // The first answer confirms the question, the second closes the notice about the file.
    auto answers = AnswerBoxes({1, 1}, &boxes);
    PressMain(main_ids::kHide);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Remember !");
    EXPECT_EQ(boxes[1].caption, "File access problem");
    // The window hides although the choice could not be saved.
    EXPECT_FALSE(window_->isVisible());
}

// --- About and Help ---

TEST_F(SettingsCommandsTest, AboutNamesLinuxAndTheLicence) {
    OpenShown(kSettingsConfig);
    Box box;
    auto answer = AnswerBox(1, &box);
    PressMain(main_ids::kAbout);
    // The release the build comes from, the one --version prints.
    EXPECT_EQ(box.caption, std::string("Mirla ") + kProgramVersion + " for Linux");
    EXPECT_NE(box.message.find("MIT License"), std::string::npos) << box.message;
    // A single button means that answer 1 is the only way the box can be answered here.
    EXPECT_EQ(box.buttons.size(), 1u);
}

class HelpCommandTest : public SettingsCommandsTest {
  protected:
    // The environment belongs to the whole process, so a folder set by one test would reach the
    // tests after it. Clearing it here also works when a test stops early at a failed assertion.
    void TearDown() override {
        ::unsetenv("ZELTA_MANUAL_DIR");
        SettingsCommandsTest::TearDown();
    }
};

TEST_F(HelpCommandTest, OpensTheManualAtItsIndexAndShutdownClosesIt) {
    OpenShown(kSettingsConfig);
    // The viewer does not hold up the press as a dialog would: PressMain() returns while the
    // manual is still open.
    PressMain(main_ids::kHelp);
    help::HelpViewer* viewer = help::OpenViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    const std::filesystem::path index =
        std::filesystem::path(ZELTA_SOURCE_DIR_DEFAULT) / "docs/manual/index.md";
    // Compared as paths, not as strings, so a doubled slash in either one makes no difference.
    EXPECT_EQ(std::filesystem::path(viewer->Page().toLocalFile().toStdString()), index);
    // Destroying the main window also closes the viewer. The pointer above is no longer valid
    // after this, which is why OpenViewer() is asked again.
    window_.reset();
    EXPECT_EQ(help::OpenViewer(), nullptr);
}

TEST_F(HelpCommandTest, MissingManualSaysWhereItLooked) {
    // The folder is named but never created. It has to be set before the Help button is pressed.
    const std::string nowhere = folder_ / "no manual here";
    ::setenv("ZELTA_MANUAL_DIR", nowhere.c_str(), 1);
    OpenShown(kSettingsConfig);
    Box box;
    auto answer = AnswerBox(1, &box);
    PressMain(main_ids::kHelp);
    EXPECT_EQ(box.caption, "Help");
    // The message must give the folder and the file looked for, so that a user can see what is
    // absent and where.
    EXPECT_NE(box.message.find(nowhere), std::string::npos) << box.message;
    EXPECT_NE(box.message.find("index.md"), std::string::npos) << box.message;
    EXPECT_EQ(help::OpenViewer(), nullptr);
}

}  // namespace
}  // namespace zelta::app::testing
