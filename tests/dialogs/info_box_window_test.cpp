// The info box on a real X server: it must not take the keyboard, and the
// window that had it has it again afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "editor/dialogs/info_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testing/qt_environment.h"
#include "platform/ui/window_ops.h"
#include "resources/templates.h"
#include "tests/dialogs/box_driver.h"

namespace zelta {
namespace {

class InfoBoxWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty())
            GTEST_SKIP() << ui::testing::EnvironmentError();
        main_window_.ShowWindow(ui::kSwShowNormal);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main_window_));
        ui::SetMainWindow(&main_window_);
    }
    void TearDown() override { ui::SetMainWindow(nullptr); }

    struct During {
        bool open = false;
        QWidget* active = nullptr;
        bool box_active = true;
        bool clicked_active = false;
    };

    // Shows the box; what was active while it was open comes back. With
    // click, the user activates the box while it is shown.
    During Show(int milliseconds, bool click = false) {
        During during;
        WhenOpen(kInfoBoxTemplate, [&during, click](ui::Dialog* box) {
            if (box == nullptr) return;
            during.open = true;
            if (click) {
                box->activateWindow();
                during.clicked_active = QTest::qWaitForWindowActive(box);
            }
            // Give the window system the time to move the focus, if it would.
            QTest::qWait(100);
            during.active = ui::ActiveWindow();
            during.box_active = box->isActiveWindow();
        });
        ShowInfoBox("Work", static_cast<std::uint16_t>(milliseconds));
        return during;
    }

    ui::Dialog main_window_{resources::Template("MAIN")};
};

TEST_F(InfoBoxWindow, MainWindowIsActiveAgainAfterwards) {
    const During during = Show(400);
    ASSERT_TRUE(during.open);
    EXPECT_FALSE(during.box_active);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&main_window_));
    EXPECT_EQ(ui::ActiveWindow(), &main_window_);
}

TEST_F(InfoBoxWindow, AnotherWindowKeepsTheKeyboardAndHasItAfterwards) {
    QWidget other;
    other.setWindowTitle("other");
    other.resize(200, 100);
    other.move(600, 400);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    const During during = Show(400);
    ASSERT_TRUE(during.open);
    EXPECT_FALSE(during.box_active);
    EXPECT_EQ(during.active, &other);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(ui::ActiveWindow(), &other);
}

TEST_F(InfoBoxWindow, WindowActiveBeforeIsActiveAgainAfterTheBoxWasClicked) {
    QWidget other;
    other.resize(200, 100);
    other.move(600, 400);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Long enough that the box is still there when the test looks at it.
    const During during = Show(2000, true);
    ASSERT_TRUE(during.open);
    EXPECT_TRUE(during.clicked_active);
    EXPECT_TRUE(during.box_active);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(ui::ActiveWindow(), &other);
}

}  // namespace
}  // namespace zelta
