/*
 * Checks the info box as it runs its modal loop: the text it shows, how it ends and what the rest
 * of the program can do meanwhile. ShowInfoBox blocks, so each look at the open box is queued with
 * WhenOpen first and copies what it needs, to be compared after the call. The return value tells
 * the two endings apart: 0 when the time is up, kIdCancel when the user closes the box. The last
 * tests use windows that count timer ticks and clicks, to show that timers go on while input is
 * held back.
 */
#include "editor/dialogs/info_box.h"

#include <gtest/gtest.h>

#include "resources/ids/main_window_ids.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <string>

#include "platform/ui/dialog.h"
#include "resources/templates.h"
#include "tests/dialogs/box_driver.h"

namespace zelta {
namespace {

// Counts the info boxes that were shown.
class ShowCounter : public QObject {
  public:
    // A filter on the application object sees the events of all objects in the main thread, so the
    // box is counted without the test having a pointer to it.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // The box is recognised by its object name, which is that of its template.
        if (event->type() == QEvent::Show && object->objectName() == kInfoBoxTemplate) ++shown;
        // Lets the event go on to its receiver; true would swallow it.
        return false;
    }
};

struct InfoView {
    bool open = false;
    std::string text;
    bool topmost = false;
    bool timer_running = false;
};

InfoView LookAt(ui::Dialog* box) {
    InfoView view;
    if (box == nullptr) return view;
    view.open = true;
    view.text = box->ItemText(kInfoTextId);
    view.topmost = box->Topmost();
    view.timer_running = box->TimerRunning(kInfoTimerId);
    return view;
}

TEST(InfoBox, TimeZeroShowsNothingAndReturnsAtOnce) {
    ShowCounter counter;
    EXPECT_EQ(ShowInfoBox("Work", 0), 0);
    // Gives a show that was merely postponed the chance to happen before the count is read.
    QApplication::processEvents();
    EXPECT_EQ(counter.shown, 0);
}

TEST(InfoBox, ShowsTheFirstTwentyCharactersAboveAllUntilItsTimerEnds) {
    ShowCounter counter;
    InfoView view;
    WhenOpen(kInfoBoxTemplate, [&view](ui::Dialog* box) { view = LookAt(box); });
    // The text has 25 letters, A to Y, and the box keeps the first 20, up to T.
    EXPECT_EQ(ShowInfoBox("ABCDEFGHIJKLMNOPQRSTUVWXY", 50), 0);
    EXPECT_EQ(counter.shown, 1);
    ASSERT_TRUE(view.open);
    EXPECT_EQ(view.text, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_TRUE(view.topmost);
    EXPECT_TRUE(view.timer_running);
    EXPECT_EQ(ui::FindDialog(kInfoBoxTemplate), nullptr);
}

TEST(InfoBox, ShortTextsAreShownWhole) {
    InfoView view;
    WhenOpen(kInfoBoxTemplate, [&view](ui::Dialog* box) { view = LookAt(box); });
    ShowInfoBox("That map exists!", 20);
    EXPECT_EQ(view.text, "That map exists!");
}

TEST(InfoBox, TheUserMayCloseItEarly) {
    WhenOpen(kInfoBoxTemplate, [](ui::Dialog* box) {
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // With a minute on the timer, a quick return with kIdCancel can only come from the key.
    EXPECT_EQ(ShowInfoBox("Work", 60000), ui::kIdCancel);
}

TEST(InfoBox, OtherTimersKeepTicking) {
    ui::Dialog main_window(*resources::FindTemplate("MAIN"));
    struct Ticks : ui::Dialog {
        using ui::Dialog::Dialog;
        int ticks = 0;
        void Timer(int) override { ++ticks; }
    } poller(*resources::FindTemplate("MAIN"));
    poller.Create();
    // The poller ticks every millisecond and the box stays for 100, which leaves ample room for a
    // tick after the count was noted at opening.
    poller.SetTimer(resources::main_ids::kPollTimer, 1);
    int ticks_at_open = -1;
    WhenOpen(kInfoBoxTemplate, [&](ui::Dialog*) { ticks_at_open = poller.ticks; });
    ShowInfoBox("Work", 100);
    EXPECT_GT(poller.ticks, ticks_at_open);
}

TEST(InfoBox, OtherWindowsTakeNoInputWhileItIsShown) {
    struct Counting : ui::Dialog {
        using ui::Dialog::Dialog;
        int clicks = 0;
        void DefaultChildNotify(int, int) override { ++clicks; }
    } main_window(*resources::FindTemplate("MAIN"));
    main_window.ShowWindow(ui::kSwShowNormal);
    QWidget* maptool = main_window.ItemWidget(resources::main_ids::kMapTool);
    QTest::mouseClick(maptool, Qt::LeftButton);
    // Proves that a click reaches the counter at all; otherwise an unchanged count during the box
    // would mean nothing.
    ASSERT_EQ(main_window.clicks, 1);
    WhenOpen(kInfoBoxTemplate, [&](ui::Dialog*) {
        QTest::mouseClick(maptool, Qt::LeftButton);
        QTest::keyClick(maptool, Qt::Key_Space);
    });
    ShowInfoBox("Work", 50);
    EXPECT_EQ(main_window.clicks, 1);
    // The window must take input again once the box has gone.
    QTest::mouseClick(maptool, Qt::LeftButton);
    EXPECT_EQ(main_window.clicks, 2);
}

}  // namespace
}  // namespace zelta
