// The map tool opened from a main window on the test's own configuration,
// its dialogs, prompts, boxes and the file dialog worked by a script of
// steps, as a user goes through them.
#pragma once

#include <QTest>
#include <string>
#include <vector>

#include "config/write_failure.h"
#include "editor/dialogs/file_choosers.h"
#include "editor/dialogs/info_box.h"
#include "editor/dialogs/message_box.h"
#include "editor/dialogs/write_failure.h"
#include "platform/ui/edit.h"
#include "platform/ui/push_button.h"
#include "resources/ids/map_tool_ids.h"
#include "tests/dialogs/file_dialog_driver.h"
#include "tests/dialogs/modal_script.h"
#include "tests/editor/main_window_fixture.h"

namespace zelta::app::testing {

namespace maptool_ids = resources::maptool_ids;
namespace askname_ids = resources::askname_ids;
namespace asklist_ids = resources::asklist_ids;
using zelta::testing::ModalScript;
using zelta::testing::ReadFile;

class MapToolTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ::setenv(kFileDialogEnvironment, "qt", 1);
        // As the program does: failed writes are told by the notice.
        previous_reporter_ =
            config::SetWriteFailureReporter([](const char*) { ReportWriteFailure(); });
    }
    void TearDown() override {
        config::SetWriteFailureReporter(std::move(previous_reporter_));
        MainWindowTest::TearDown();
    }

    // Opens the map tool with the main window's button and returns once it is
    // closed; the script's steps run meanwhile.
    void RunMapTool() {
        window_->Button(main_ids::kMapTool)->click();
        EXPECT_TRUE(script_.Done()) << script_.Left();
    }

    // --- Steps in the map tool ---
    void Select(const std::string& name) {
        script_.On("MAPTOOL", "select " + name, [name](ui::Dialog& tool) {
            ui::ListBox* list = tool.List(maptool_ids::kMapList);
            list->SetCurSel(list->FindExact(-1, name));
        });
    }
    void Press(int id) {
        script_.On("MAPTOOL", "press " + std::to_string(id),
                   [id](ui::Dialog& tool) { tool.Button(id)->click(); });
    }
    // Reads the tool's list as it stands now.
    void ReadToolList(std::vector<std::string>& rows) {
        script_.On("MAPTOOL", "read the list",
                   [&rows](ui::Dialog& tool) { rows = Rows(*tool.List(maptool_ids::kMapList)); });
    }
    void Back() { Press(maptool_ids::kBack); }

    // --- Steps in the prompts and boxes ---
    // Types text into the name field and confirms with Enter; the prompt
    // shown and the field's text before typing go to prompt and before.
    void TypeName(const std::string& text, std::string* prompt = nullptr,
                  std::string* before = nullptr) {
        script_.On("ASKNAME", "type " + text, [text, prompt, before](ui::Dialog& ask) {
            if (prompt != nullptr) *prompt = ask.ItemText(askname_ids::kPrompt);
            if (before != nullptr) *before = ask.ItemText(askname_ids::kName);
            QWidget* field = ask.ItemWidget(askname_ids::kName);
            field->setFocus();
            QTest::keyClicks(field, QString::fromLatin1(text.c_str()));
            QTest::keyClick(field, Qt::Key_Return);
        });
    }
    void NameBack() {
        script_.On("ASKNAME", "< Back",
                   [](ui::Dialog& ask) { ask.Button(askname_ids::kBack)->click(); });
    }
    // Picks name in ASKLIST (takes away the selection when empty) and
    // presses OK.
    void PickFromList(const std::string& name, std::vector<std::string>* rows = nullptr,
                      std::string* prompt = nullptr) {
        script_.On("ASKLIST", "pick " + name, [name, rows, prompt](ui::Dialog& ask) {
            ui::ListBox* list = ask.List(asklist_ids::kNames);
            if (rows != nullptr) *rows = Rows(*list);
            if (prompt != nullptr) *prompt = ask.ItemText(asklist_ids::kPrompt);
            list->SetCurSel(name.empty() ? -1 : list->FindExact(-1, name));
            ask.Button(asklist_ids::kOk)->click();
        });
    }
    // Presses button i of the message box (0: Escape); its caption and text
    // go to caption and text.
    void AnswerBox(int i, std::string* text = nullptr, std::string* caption = nullptr) {
        script_.On(kMessageBoxTemplate, "button " + std::to_string(i),
                   [i, text, caption](ui::Dialog& box) {
                       if (text != nullptr) *text = box.ItemText(kMessageTextId);
                       if (caption != nullptr) *caption = box.Caption();
                       if (i == 0) {
                           QTest::keyClick(&box, Qt::Key_Escape);
                       } else {
                           box.Button(kFirstButtonId - 1 + i)->click();
                       }
                   });
    }
    // Waits for the info box, notes its text and lets its time run out.
    void InfoBoxShown(std::string& text) {
        script_.On(
            kInfoBoxTemplate, "info box",
            [&text](ui::Dialog& box) {
                text = box.ItemText(kInfoTextId);
                box.SendMessage(ui::kWmTimer, kInfoTimerId, 0);
            },
            false);
    }
    // Enters path into the file dialog and presses button ("Open", "Save").
    void ChooseFile(const std::string& path, const char* button) {
        script_.OnFileDialog(path, [path, button](QFileDialog& dialog) {
            EXPECT_TRUE(zelta::testing::EnterFileName(dialog, QString::fromStdString(path)));
            EXPECT_TRUE(zelta::testing::PressFileDialogButton(dialog, button));
        });
    }

    ModalScript script_;
    config::WriteFailureReporter previous_reporter_;
};

}  // namespace zelta::app::testing
