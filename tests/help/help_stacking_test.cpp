// The help viewer under a window manager (openbox) on a private X server: it
// opens above the window that stays on top and stays above it, also when
// that window takes the keyboard again.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <thread>

#include "platform/help/help_viewer.h"
#include "platform/ui/testing/qt_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/serve_until.h"
// xcb last: the window manager's helpers.
#include "tests/ui/openbox.h"

namespace zelta::help {
namespace {

using zelta::testing::ServeUntil;

// Asks the window manager to activate window until it is active, as a user
// clicks again: a request that meets the manager busy with another window
// may be declined. False when it never was, within a minute.
bool Activate(QWidget& window) {
    for (int attempt = 0; attempt < 60 && !window.isActiveWindow(); ++attempt) {
        window.activateWindow();
        for (int i = 0; i < 100 && !window.isActiveWindow(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return window.isActiveWindow();
}

class HelpStackingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty())
            GTEST_SKIP() << ui::testing::EnvironmentError();
        openbox_ = std::make_unique<ui::testing::Openbox>(folder_ / "openbox-ready");
        if (!openbox_->error().empty()) GTEST_SKIP() << openbox_->error();
        zelta::testing::WriteFile(folder_ / "index.md", "# Fixture Manual\n\nA page.\n");
        editor_.setWindowTitle("Editor");
        editor_.setWindowFlag(Qt::WindowStaysOnTopHint);
        editor_.resize(300, 200);
        editor_.show();
        ASSERT_TRUE(Activate(editor_));
    }
    void TearDown() override {
        QuitHelp();
        openbox_.reset();
    }

    zelta::testing::ScratchFolder folder_;
    std::unique_ptr<ui::testing::Openbox> openbox_;
    QWidget editor_;
};

TEST_F(HelpStackingTest, TheViewerStaysAboveTheWindowOnTop) {
    HelpViewer* viewer = ShowHelpIndex(QString::fromStdString(folder_ / "index.md"), &editor_);
    ASSERT_TRUE(ServeUntil([&] { return viewer->isActiveWindow(); }));
    EXPECT_TRUE(ui::testing::StandsAbove(viewer, &editor_)) << "opened above";

    ASSERT_TRUE(Activate(editor_));
    EXPECT_TRUE(ui::testing::StandsAbove(viewer, &editor_)) << "with the editor active";

    // Opened again, it comes back above.
    ShowHelpIndex(QString::fromStdString(folder_ / "index.md"), &editor_);
    ASSERT_TRUE(ServeUntil([&] { return viewer->isActiveWindow(); }));
    EXPECT_TRUE(ui::testing::StandsAbove(viewer, &editor_));
}

}  // namespace
}  // namespace zelta::help
