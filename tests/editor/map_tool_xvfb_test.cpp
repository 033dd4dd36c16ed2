// The map tool as real windows on a private X server, the names typed on the
// server's own keyboard device as a user types them.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QDir>
#include <chrono>
#include <thread>

#include "platform/ui/testing/qt_environment.h"
#include "tests/editor/map_tool_fixture.h"
#include "tests/support/serve_until.h"
// Xlib last: its macros (None, Bool) clash with names in Qt's headers.
#include "tests/e2e_x11/physical_keyboard.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ServeUntil;

using Names = std::vector<std::string>;
using zelta::testing::Keys;

// Evdev codes of the lower-case letters, in order.
constexpr unsigned kLetters[] = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
};

class MapToolXvfbTest : public MapToolTest {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty()) {
            GTEST_SKIP() << ui::testing::EnvironmentError();
        }
        MapToolTest::SetUp();
        keyboard_ = std::make_unique<e2e::PhysicalKeyboard>(qgetenv("DISPLAY").toStdString());
        ASSERT_TRUE(keyboard_->ready());
        old_folder_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder_.path().string())));
    }
    void TearDown() override {
        if (keyboard_) QDir::setCurrent(old_folder_);
        keyboard_.reset();
        MapToolTest::TearDown();
    }

    // Types lower-case letters on the keyboard, then Enter.
    void Type(const std::string& letters) {
        for (char letter : letters) keyboard_->Tap(kLetters[letter - 'a']);
        keyboard_->Tap(KEY_ENTER);
    }

    // A step that waits until window has the keyboard, then types into it.
    void TypeInto(std::string what, std::function<QWidget*()> window, std::function<void()> keys) {
        script_.Then(
            what,
            [window] {
                QWidget* shown = window();
                return shown != nullptr && ModalScript::InFront(shown) && shown->isActiveWindow();
            },
            keys);
    }

    std::unique_ptr<e2e::PhysicalKeyboard> keyboard_;
    QString old_folder_;
};

TEST_F(MapToolXvfbTest, ExportWithNamesTypedOnTheKeyboard) {
    Open("[MAPS]\nWork=\nPlay=\n[Work]\n30_N=alpha\n31_S=beta\n[ZELTA]\nOnTop=1\n");
    window_->ShowWindow(ui::kSwShowNormal);
    ASSERT_TRUE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    bool on_top_inside = true;
    bool dialog_open_inside = false;
    script_.On("MAPTOOL", "look", [&](ui::Dialog&) {
        on_top_inside = window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        dialog_open_inside = window_->DialogOpen();
    });
    Select("Work");
    Press(maptool_ids::kExport);
    // The proposed "export.key" is selected in the field: typing replaces it.
    TypeInto(
        "file dialog: type mine", [] { return ModalScript::OpenFileDialog(); },
        [this] {
            keyboard_->Press(KEY_LEFTCTRL);
            keyboard_->Tap(KEY_A);
            keyboard_->Release(KEY_LEFTCTRL);
            Type("mine");
        });
    std::string prompt;
    script_.On("ASKNAME", "read the prompt",
               [&prompt](ui::Dialog& ask) { prompt = ask.ItemText(askname_ids::kPrompt); });
    TypeInto(
        "ASKNAME: type shared", [] { return ui::FindDialog("ASKNAME"); },
        [this] { Type("shared"); });
    // The keyboard is back in the tool once the prompt has gone.
    TypeInto(
        "MAPTOOL: Escape", [] { return ui::FindDialog("MAPTOOL"); },
        [this] { keyboard_->Tap(KEY_ESC); });
    RunMapTool();
    EXPECT_FALSE(on_top_inside);
    EXPECT_TRUE(dialog_open_inside);
    EXPECT_EQ(prompt, "Specify a name for Work in mine.key");
    std::string exchange = folder_ / "mine.key";
    EXPECT_EQ(Keys(exchange, "MAPS"), Names{"shared"});
    EXPECT_EQ(Keys(exchange, "shared"), (Names{"30_N", "31_S"}));
    EXPECT_FALSE(window_->DialogOpen());
    EXPECT_TRUE(window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(ServeUntil([&] { return window_->isActiveWindow(); }))
        << "the keyboard is back in the main window";
}

}  // namespace
}  // namespace zelta::app::testing
