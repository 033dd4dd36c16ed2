// The editor under Wayland: its window is a native Wayland surface that the
// compositor shows, what Wayland lacks (stacking above others, handing the
// activation back) neither hangs nor breaks it, and the program starts and
// ends cleanly there.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <thread>

#include "platform/ui/testing/qt_environment.h"
#include "tests/editor/child_process.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/support/serve_until.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ServeUntil;

using zelta::testing::Value;

class WaylandTest : public MainWindowTest {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty()) {
            GTEST_SKIP() << ui::testing::EnvironmentError();
        }
        MainWindowTest::SetUp();
        Open("[MAPS]\nWork=\nPlay=\n[Selectors]\n59_N=Work\n[ZELTA]\nMessageShowTime=100\n");
        window_->ShowWindow(ui::kSwShowNormal);
    }

    bool Exposed() {
        return window_->windowHandle() != nullptr && window_->windowHandle()->isExposed();
    }
};

TEST_F(WaylandTest, TheMainWindowIsShownAsAWaylandSurface) {
    EXPECT_EQ(QGuiApplication::platformName(), "wayland");
    EXPECT_TRUE(ServeUntil([&] { return Exposed(); }));
    EXPECT_EQ(window_->windowTitle().toStdString(), "Mirla");
}

TEST_F(WaylandTest, TopmostAndTheInfoBoxDoNotHang) {
    ASSERT_TRUE(ServeUntil([&] { return Exposed(); }));
    window_->SetTopmost(true);
    window_->SetTopmost(false);
    EXPECT_TRUE(ServeUntil([&] { return Exposed(); }));

    // A hotkey in another program: the poll beeps, shows the info box for its
    // time and comes back with the new map in the title.
    PressKey(59, 0x70);
    Tick();
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(window_->windowTitle().toStdString(), "Work");
    EXPECT_TRUE(Exposed());
}

TEST_F(WaylandTest, AMessageBoxIsAnsweredThere) {
    ASSERT_TRUE(ServeUntil([&] { return Exposed(); }));
    // Presses once the box is there: on a loaded machine the compositor may
    // take a while to map it.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (ui::FindDialog(kMessageBoxTemplate) == nullptr) return;
        press.stop();
        PressMessageBoxButton(2);
    });
    press.start(20);
    EXPECT_EQ(ShowMessageBox("Remember !", "A question", "OK,I try it later"), 2);
}

TEST(WaylandProgram, StartsAndEndsCleanlyWithTheMapSaved) {
    if (!ui::testing::EnvironmentError().empty()) {
        GTEST_SKIP() << ui::testing::EnvironmentError();
    }
    zelta::testing::ScratchFolder folder;
    const std::string config = folder / "zelta.ini";
    const std::string runtime = folder / "runtime";
    std::filesystem::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
    WriteFile(config, "[MAPS]\nWork=\nPlay=\n[ZELTA]\nShowWindow=1\n");
    // As a Wayland session starts it: no X display, no platform named.
    ChildProcess editor(
        BinaryDir() + "/bin/zelta", {"--keyboard", "sim", "--ini", config, "--map", "Play"},
        {"DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE=wayland",
         "WAYLAND_DISPLAY=" + qEnvironmentVariable("WAYLAND_DISPLAY").toStdString(),
         "XDG_RUNTIME_DIR=" + runtime, "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none",
         "LSAN_OPTIONS=suppressions=" ZELTA_SOURCE_DIR_DEFAULT "/tests/wayland/lsan.supp"},
        folder / "editor");
    // It is up once it listens for a second start.
    ASSERT_TRUE(WaitUntil(editor, [&] {
        return std::filesystem::exists(runtime + "/zelta/editor.socket");
    })) << editor.Err();
    editor.Signal(SIGTERM);
    EXPECT_EQ(editor.Wait(), 0) << editor.Err();
    EXPECT_EQ(Value(config, "ZELTA", "Selected"), "2");
}

}  // namespace
}  // namespace zelta::app::testing
