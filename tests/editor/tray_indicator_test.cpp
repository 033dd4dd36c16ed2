// The tray indicator's menu and tooltip follow the current map, its entries
// switch maps, show the window, turn starting at login on and off, and quit.
#include "editor/desktop/tray_indicator.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>

#include "editor/desktop/autostart.h"
#include "tests/editor/main_window_fixture.h"

namespace zelta::app::testing {
namespace {

// Drives a tray indicator through the QAction entries of its menu and compares menu, tooltip, icon
// and main window with each other. SetUp opens a configuration, builds the indicator on that
// window and lets the first menu build run. The menu is rebuilt from the event loop, so a test
// that changes the map triggers an entry, calls Settle and then looks entries up again by their
// text. Pixel helpers judge the rendered icon, and a table test without the fixture covers the
// quoting of Exec lines.
class TrayIndicatorTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // +acute stands under [MAPS] but must not appear among the menu's entries. 59_N=Play is
        // the selector that the hotkey test presses.
        Open("[MAPS]\nWork=\n+acute=\nPlay=\n[Selectors]\n59_N=Play\n[ZELTA]\nMessageShowTime=0\n");
        tray_ = std::make_unique<TrayIndicator>(*window_, "/opt/my programs/zelta");
        Settle();
    }
    void TearDown() override {
        // The indicator was built on *window_, so it goes before the base takes down its own
        // state.
        tray_.reset();
        MainWindowTest::TearDown();
    }

    // Lets the deferred menu rebuild run.
    static void Settle() { QCoreApplication::processEvents(); }

    std::vector<std::string> Entries() {
        std::vector<std::string> entries;
        for (QAction* action : tray_->Menu().actions()) {
            std::string text = action->isSeparator() ? "-" : action->text().toStdString();
            if (action->isChecked()) text += " *";
            entries.push_back(text);
        }
        return entries;
    }
    // The text must match exactly: callers dereference the result directly, and nullptr means no
    // such entry. Look an entry up anew after Settle instead of keeping the pointer across a
    // rebuild.
    QAction* Entry(const QString& text) {
        for (QAction* action : tray_->Menu().actions())
            if (action->text() == text) return action;
        return nullptr;
    }

    std::unique_ptr<TrayIndicator> tray_;
};

TEST_F(TrayIndicatorTest, TheMenuListsTheMapsToSwitchToWithTheCurrentOneChecked) {
    EXPECT_EQ(Entries(), (std::vector<std::string>{"<off> *", "Work", "Play", "-", "Show Mirla",
                                                   "Start at login", "-", "Quit"}));
    EXPECT_TRUE(tray_->MarkedOff());
    EXPECT_EQ(tray_->ToolTip().toStdString(), "Mirla: no map current");
}

TEST_F(TrayIndicatorTest, ChoosingAMapMakesItCurrentEverywhere) {
    Entry("Play")->trigger();
    Settle();
    EXPECT_EQ(GETSELECTED(), INDEXBYMAP("Play"));
    EXPECT_EQ(window_->windowTitle().toStdString(), "Play");
    EXPECT_EQ(SelectedMap(), "Play");
    EXPECT_FALSE(tray_->MarkedOff());
    EXPECT_EQ(tray_->ToolTip().toStdString(), "Mirla: Play");
    EXPECT_TRUE(Entry("Play")->isChecked());
    EXPECT_FALSE(Entry("<off>")->isChecked());

    Entry("<off>")->trigger();
    Settle();
    EXPECT_EQ(GETSELECTED(), 0);
    EXPECT_TRUE(tray_->MarkedOff());
}

TEST_F(TrayIndicatorTest, NothingSwitchesOrQuitsWhileOneOfTheEditorsDialogsIsOpen) {
    bool ended = false;
    QObject::connect(window_.get(), &ui::Dialog::Ended, [&](int) { ended = true; });
    // Sets the state without emitting aboutToShow, so the two triggers below act on entries not
    // yet refreshed. A disabled QAction ignores trigger(), so this half checks that the handlers
    // themselves refuse, and the half after aboutToShow checks the greying.
    window_->SetDialogOpen(true);
    // Chosen from a menu shown before the dialog opened.
    Entry("Play")->trigger();
    Entry("Quit")->trigger();
    EXPECT_EQ(GETSELECTED(), 0);
    EXPECT_FALSE(ended);
    // The menu shown now offers neither.
    emit tray_->Menu().aboutToShow();
    EXPECT_FALSE(Entry("Play")->isEnabled());
    EXPECT_FALSE(Entry("Quit")->isEnabled());
    EXPECT_TRUE(Entry("Show Mirla")->isEnabled());

    window_->SetDialogOpen(false);
    emit tray_->Menu().aboutToShow();
    EXPECT_TRUE(Entry("Play")->isEnabled());
}

TEST_F(TrayIndicatorTest, AHotkeyInAnotherProgramShowsInTheTray) {
    // Scan code 59 matches 59_N=Play from SetUp. No menu entry is triggered here, so the indicator
    // has to learn of the switch from the window's side.
    PressKey(59, 0x70);
    Tick();
    Settle();
    EXPECT_EQ(tray_->ToolTip().toStdString(), "Mirla: Play");
    EXPECT_TRUE(Entry("Play")->isChecked());
}

TEST_F(TrayIndicatorTest, ShowMirlaBringsAHiddenWindowBack) {
    window_->ShowWindow(ui::kSwHide);
    ASSERT_FALSE(window_->isVisible());
    Entry("Show Mirla")->trigger();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(window_->Minimized());
}

TEST_F(TrayIndicatorTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
    const std::string entry = AutostartEntryPath().toStdString();
    ASSERT_FALSE(std::filesystem::exists(entry));
    Entry("Start at login")->trigger();
    Settle();
    ASSERT_TRUE(std::filesystem::exists(entry));
    const std::string text = zelta::testing::ReadFile(entry);
    // The program path has a space and so stands in quotes, while file_ is expected bare: the test
    // folder's path must contain nothing that needs quoting.
    EXPECT_NE(text.find("Exec=\"/opt/my programs/zelta\" --ini " + file_ + "\n"), std::string::npos)
        << text;
    EXPECT_TRUE(AutostartEnabled());
    EXPECT_TRUE(Entry("Start at login")->isChecked());

    Entry("Start at login")->trigger();
    Settle();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_FALSE(Entry("Start at login")->isChecked());
}

TEST_F(TrayIndicatorTest, QuitEndsTheEditor) {
    bool ended = false;
    QObject::connect(window_.get(), &ui::Dialog::Ended, [&](int) { ended = true; });
    Entry("Quit")->trigger();
    EXPECT_TRUE(ended);
}

bool Red(QColor c) {
    return c.alpha() > 200 && c.red() > 150 && c.green() < 90 && c.blue() < 90;
}
// Compares channels with each other, not with fixed levels: a grey such as (160, 160, 160) has
// differences of 0 and is not counted at any brightness.
bool Blue(QColor c) {
    return c.alpha() > 200 && c.blue() > c.red() + 60 && c.blue() > c.green() + 30;
}
int CountPixels(const QImage& image, bool (*kind)(QColor)) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += kind(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}
// The icon as a tray of that size draws it.
QImage Rendered(const QIcon& icon, int size) {
    // QIcon may return a pixmap smaller than asked for, so the image is scaled to exactly size by
    // size, which the pixel positions below rely on.
    return icon.pixmap(QSize(size, size)).toImage().scaled(size, size);
}

// As the manual says: a blue M while a map is current; the icon greyed with a
// red bar across, lower left to upper right, while none is.
TEST_F(TrayIndicatorTest, TheIconShowsARedBarAcrossAGreyMWhileNoMapIsCurrent) {
    for (int size : {16, 22, 24}) {
        SCOPED_TRACE(size);
        // Each round must start with no map current, which is why the loop body ends by choosing
        // <off> again.
        ASSERT_TRUE(tray_->MarkedOff());
        const QImage off = Rendered(tray_->Icon(), size);
        ASSERT_EQ(off.size(), QSize(size, size));
        for (double along : {0.25, 0.5, 0.75}) {
            // Walks the diagonal from lower left to upper right: for size 22 and 0.25, x is 5 (5.5
            // cut down) and y is 22 - 1 - 5 = 16.
            const int x = static_cast<int>(along * size);
            EXPECT_TRUE(Red(off.pixelColor(x, size - 1 - x)))
                << "the bar at " << along << ": "
                << off.pixelColor(x, size - 1 - x).name().toStdString();
        }
        EXPECT_EQ(CountPixels(off, Blue), 0) << "the M is grey";

        Entry("Play")->trigger();
        Settle();
        const QImage on = Rendered(tray_->Icon(), size);
        EXPECT_GT(CountPixels(on, Blue), size) << "the blue M";
        EXPECT_FALSE(Red(on.pixelColor(size / 2, size - 1 - size / 2))) << "no bar";
        Entry("<off>")->trigger();
        Settle();
    }
}

TEST(Autostart, ExecLinesAreQuotedAsDesktopEntriesRequire) {
    struct Case {
        QStringList words;
        const char* exec;
    };
    // Only the word that needs quotes gets them, and % is doubled even without them. Inside quotes
    // two escapings add up: quoting turns one backslash into two, and the entry file's string
    // escaping doubles each, so the last case holds four backslashes in the file.
    const Case cases[] = {
        {{"/usr/bin/zelta", "--ini", "ZELTA.INI"}, "/usr/bin/zelta --ini ZELTA.INI"},
        {{"/opt/a b/zelta"}, "\"/opt/a b/zelta\""},
        {{"/x/zelta", "--ini", "/home/u/100%.ini"}, "/x/zelta --ini /home/u/100%%.ini"},
        {{"/x/zelta", "--ini", "/h/$HOME \"q\".ini"},
         "/x/zelta --ini \"/h/\\\\$HOME \\\\\"q\\\\\".ini\""},
        {{"/x/zelta", "--ini", "/h/back\\slash"}, "/x/zelta --ini \"/h/back\\\\\\\\slash\""},
    };
    for (const Case& c : cases) EXPECT_EQ(DesktopExecLine(c.words).toStdString(), c.exec);
}

}  // namespace
}  // namespace zelta::app::testing
