// The dialog "Application rules" as real windows on a private X server,
// worked on the server's own keyboard device as a user works it: a rule added
// with its pattern typed, another moved up, the dialog and the map tool left
// with Escape.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <string>

#include "platform/ui/testing/qt_environment.h"
#include "resources/ids/app_rules_ids.h"
#include "tests/editor/map_tool_fixture.h"
#include "tests/support/serve_until.h"
// Xlib last: its macros (None, Bool) clash with names in Qt's headers.
#include "tests/e2e_x11/physical_keyboard.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ServeUntil;

constexpr const char* kConfig =
    "[MAPS]\nGreek=\nSymbols=\n[Greek]\n30_N=a\n[Symbols]\n30_N=s\n"
    "[Applications]\n; mine\nfirefox=<off>\n*term*=Symbols\n"
    "[ZELTA]\nSelected=1\n";

class AppRulesXvfbTest : public MapToolTest {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty()) {
            GTEST_SKIP() << ui::testing::EnvironmentError();
        }
        MapToolTest::SetUp();
        keyboard_ = std::make_unique<e2e::PhysicalKeyboard>(qgetenv("DISPLAY").toStdString());
        ASSERT_TRUE(keyboard_->ready());
    }
    void TearDown() override {
        keyboard_.reset();
        MapToolTest::TearDown();
    }

    void Tap(unsigned key, int times = 1) {
        for (int i = 0; i < times; ++i) keyboard_->Tap(key);
    }

    // A step that waits until the dialog of that template has the keyboard
    // on control id, then presses keys.
    void KeysTo(const char* template_name, int id, std::string what, std::function<void()> keys) {
        script_.Then(
            std::string(template_name) + ": " + what,
            [template_name, id] {
                ui::Dialog* shown = ui::FindDialog(template_name);
                return shown != nullptr && ModalScript::InFront(shown) && shown->isActiveWindow() &&
                       QApplication::focusWidget() == shown->ItemWidget(id);
            },
            std::move(keys));
    }

    std::unique_ptr<e2e::PhysicalKeyboard> keyboard_;
};

TEST_F(AppRulesXvfbTest, AddAndMoveUpOnTheKeyboard) {
    Open(kConfig);
    window_->ShowWindow(ui::kSwShowNormal);
    Press(maptool_ids::kRules);
    // The list has the keyboard; Tab reaches Add.
    KeysTo("APPRULES", resources::apprules_ids::kRuleList, "Tab, Space on Add", [this] {
        Tap(KEY_TAB);
        Tap(KEY_SPACE);
    });
    KeysTo("APPRULE", resources::apprule_ids::kPattern, "type kitty, Enter", [this] {
        Tap(KEY_K);
        Tap(KEY_I);
        Tap(KEY_T, 2);
        Tap(KEY_Y);
        Tap(KEY_ENTER);
    });
    // Back in the list, kitty chosen: Shift+Tab from the list is < Back, so
    // go forward to Move up (Add, Change, Remove, Move up).
    KeysTo("APPRULES", resources::apprules_ids::kAdd, "Shift+Tab to the list, Move up", [this] {
        keyboard_->Press(KEY_LEFTSHIFT);
        Tap(KEY_TAB);
        keyboard_->Release(KEY_LEFTSHIFT);
        Tap(KEY_TAB, 4);
        Tap(KEY_SPACE);
    });
    KeysTo("APPRULES", resources::apprules_ids::kMoveUp, "Escape", [this] { Tap(KEY_ESC); });
    script_.Then(
        "MAPTOOL: Escape",
        [] {
            ui::Dialog* tool = ui::FindDialog("MAPTOOL");
            return tool != nullptr && ModalScript::InFront(tool) && tool->isActiveWindow();
        },
        [this] { Tap(KEY_ESC); });
    RunMapTool();
    EXPECT_EQ(ReadFile(file_),
              "[MAPS]\nGreek=\nSymbols=\n[Greek]\n30_N=a\n[Symbols]\n30_N=s\n"
              "[Applications]\n; mine\nfirefox=<off>\nkitty=Greek\n*term*=Symbols\n"
              "[ZELTA]\nSelected=1\n");
    EXPECT_TRUE(ServeUntil([&] { return window_->isActiveWindow(); }))
        << "the keyboard is back in the main window";
}

}  // namespace
}  // namespace zelta::app::testing
