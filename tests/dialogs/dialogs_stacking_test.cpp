// Under a window manager (openbox) on a private X server, every box and
// chooser the editor opens stands above the main window while that stays on
// top of all others.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

#include "editor/dialogs/file_choosers.h"
#include "editor/dialogs/font_chooser.h"
#include "editor/dialogs/message_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testing/qt_environment.h"
#include "platform/ui/window_ops.h"
#include "resources/templates.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/serve_until.h"
// xcb last: the window manager's helpers.
#include "tests/ui/openbox.h"

namespace zelta {
namespace {

using zelta::testing::ServeUntil;

class DialogsStackingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ui::testing::EnvironmentError().empty())
            GTEST_SKIP() << ui::testing::EnvironmentError();
        openbox_ = std::make_unique<ui::testing::Openbox>(folder_ / "openbox-ready");
        if (!openbox_->error().empty()) GTEST_SKIP() << openbox_->error();
        main_ = std::make_unique<ui::Dialog>(resources::Template("MAIN"));
        ui::SetMainWindow(main_.get());
        main_->ShowWindow(ui::kSwShowNormal);
        main_->SetTopmost(true);
        ASSERT_TRUE(ServeUntil([&] { return main_->isActiveWindow(); }));
    }
    void TearDown() override {
        ui::SetMainWindow(nullptr);
        main_.reset();
        openbox_.reset();
    }

    // Runs open(), which shows a modal window; once it is up, records whether
    // it stands above the main window and closes it.
    bool OpensAbove(const std::function<void()>& open) {
        bool above = false;
        bool checked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == main_.get() || checked || !modal->isVisible()) return;
            checked = true;
            above = ui::testing::StandsAbove(modal, main_.get());
            modal->close();
        });
        watch.start(20);
        open();
        return checked && above;
    }

    zelta::testing::ScratchFolder folder_;
    std::unique_ptr<ui::testing::Openbox> openbox_;
    std::unique_ptr<ui::Dialog> main_;
};

TEST_F(DialogsStackingTest, BoxesAndChoosersStandAboveTheMainWindowOnTop) {
    const zelta::testing::ScopedEnv qt_dialog(kFileDialogEnvironment, "qt");
    struct Case {
        const char* what;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"message box", [] { ShowMessageBox("Caption", "Message", "OK"); }},
        {"font chooser",
         [] {
             std::string face = "Sans";
             ChooseFontFace("Font", face, 0, nullptr);
         }},
        {"open file", [] { ChooseOpenFile("Mapfiles (*.key):*.key"); }},
        {"save file", [] { ChooseSaveFile("export.key", "Mapfiles (*.key):*.key"); }},
    };
    for (const Case& c : cases) EXPECT_TRUE(OpensAbove(c.open)) << c.what;
}

}  // namespace
}  // namespace zelta
