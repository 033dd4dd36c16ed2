// The main window as a real window on a private X server: the activation
// rule follows the window system's activation, and the info box of a hotkey
// switch hands the activation back.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QWidget>

#include <chrono>
#include <thread>

#include "platform/ui/testing/qt_environment.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/support/serve_until.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ServeUntil;

// Adds a second top-level window that stands in for another program, so that the activation can
// really move away from the editor and back.
class MainWindowXvfbTest : public MainWindowTest {
  protected:
    void SetUp() override {
        // Skipping before the base SetUp leaves window_ empty, which the inherited TearDown copes
        // with.
        if (!ui::testing::EnvironmentError().empty()) {
            GTEST_SKIP() << ui::testing::EnvironmentError();
        }
        MainWindowTest::SetUp();
        Open("[MAPS]\nWork=\n[Selectors]\n59_N=Work\n[ZELTA]\nMessageShowTime=100\n");
        window_->ShowWindow(ui::kSwShowNormal);
        other_.setWindowTitle("another program");
        other_.setGeometry(500, 400, 100, 100);
        other_.show();
    }

    QWidget other_;
};

TEST_F(MainWindowXvfbTest, SilentExactlyWhileTheEditorIsActive) {
    ui::SetActiveWindow(window_.get());
    // The window system delivers activation later, through the event loop, so each change is
    // waited for before the status is read.
    ASSERT_TRUE(ServeUntil([&] { return window_->isActiveWindow(); }));
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_SILENT), 1);
    ui::SetActiveWindow(&other_);
    ASSERT_TRUE(ServeUntil([&] { return other_.isActiveWindow(); }));
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_SILENT), 0);
    window_->SetDialogOpen(true);
    // The editor is activated and left once more, so that a fresh deactivation arrives with the
    // dialog flag set.
    ui::SetActiveWindow(window_.get());
    ASSERT_TRUE(ServeUntil([&] { return window_->isActiveWindow(); }));
    ui::SetActiveWindow(&other_);
    ASSERT_TRUE(ServeUntil([&] { return other_.isActiveWindow(); }));
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_SILENT), 1) << "an open dialog of the editor keeps it silent";
}

TEST_F(MainWindowXvfbTest, HotkeySwitchInAnotherProgram) {
    ui::SetActiveWindow(&other_);
    ASSERT_TRUE(ServeUntil([&] { return other_.isActiveWindow(); }));
    // No Tick here: the switch has to be found by the running poll timer. The wait that follows
    // also requires PollBusy to be false, because the poll stays busy while the info box is open.
    PressKey(59, 0x70);
    // The window's own timer finds the switch.
    ASSERT_TRUE(ServeUntil([&] { return beeps_ == 1 && !window_->PollBusy(); }));
    EXPECT_EQ(window_->Caption(), "Work");
    EXPECT_EQ(SelectedMap(), "Work");
    EXPECT_TRUE(ServeUntil([&] { return other_.isActiveWindow(); }))
        << "the program that was active is active again";
    EXPECT_EQ(GETSTATUS(ZELTA_STATUS_SILENT), 0);
}

}  // namespace
}  // namespace zelta::app::testing
