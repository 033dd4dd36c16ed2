/*
 * Checks Dialog from template to end code: how controls are built and measured, how modal and
 * modeless runs end, and which handlers receive notifications, commands, timers and window
 * changes. TestDialog overrides the virtual handlers to append what they get to public vectors,
 * which the tests then compare. Tests that need a running modal loop go through ExecuteWith, which
 * queues an action before Execute blocks; other tests call Create or ShowWindow and drive the
 * dialog directly. Posted messages and timer ticks are seen after the test has run the event
 * queue.
 */
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <thread>
#include <vector>

#include "platform/ui/edit.h"
#include "platform/ui/fonts.h"
#include "platform/ui/list_box.h"
#include "platform/ui/push_button.h"
#include "platform/ui/window_ops.h"

namespace zelta::ui {
namespace {

// Positions and sizes are dialog units, not pixels: with base units of 7 x 14, "Other" at 60,10
// and 40 by 14 becomes 105,18 and 70 by 25.
constexpr ControlTemplate kControls[] = {
    {ControlKind::kPushButton, 1, "OK", style::kDefault | style::kTabStop, 10, 10, 40, 14},
    {ControlKind::kPushButton, 2, "Cancel", style::kTabStop, 10, 30, 40, 14},
    {ControlKind::kPushButton, 150, "Other", style::kTabStop, 60, 10, 40, 14},
    {ControlKind::kEdit, 160, "start", style::kBorder | style::kTabStop, 60, 30, 40, 12},
    {ControlKind::kListBox, 170, "", style::kBorder | style::kNotify | style::kSorted, 10, 50, 60,
     40},
    {ControlKind::kStatic, kNoId, "label", 0, 80, 50, 30, 8},
};

constexpr DialogTemplate kTemplate = {
    "TEST",
    "TESTCLASS",
    "Caption \x93quoted\x94",
    window_style::kPopup | window_style::kCaption | window_style::kSysMenu |
        window_style::kModalFrame,
    10,
    20,
    120,
    100,
    "MS Sans Serif",
    8,
    kControls,
};

// With kAbsAlign the position counts from the screen even when the dialog has an owner: 8,16 units
// become 14,28 pixels.
constexpr DialogTemplate kScreenTemplate = {
    "SCREEN", nullptr, "", window_style::kPopup | window_style::kAbsAlign, 8, 16, 40, 20,
    "Arial",  8,       {},
};

// Records what reaches the handlers; some handlers can be replaced.
class TestDialog : public Dialog {
  public:
    explicit TestDialog(const DialogTemplate& dialog_template = kTemplate, QWidget* owner = nullptr)
        : Dialog(dialog_template, owner) {}

    std::function<void(TestDialog&)> on_setup;
    std::vector<std::string> setup_texts;
    std::vector<std::pair<int, int>> child_defaults;
    std::vector<std::pair<int, int>> commands;
    std::vector<int> timers;
    std::vector<int> sizes;
    std::vector<int> activations;
    int closes = 0;
    std::vector<std::uint32_t> other_messages;
    Qt::HANDLE command_thread = nullptr;

    using Dialog::Command;
    using Dialog::Route;
    using Dialog::RouteCommand;

  protected:
    // ItemText(160) already reads the template's text here, which shows that the controls exist
    // before setup. The hook runs last so that a test may end the dialog from inside it.
    void SetupWindow() override {
        setup_texts.push_back(ItemText(160));
        if (on_setup) on_setup(*this);
    }
    // Does not call the base class, so a test sees what no route took. The OK and Cancel buttons
    // still end the dialog, so that does not depend on this handler.
    void DefaultChildNotify(int id, int code) override { child_defaults.emplace_back(id, code); }
    void DefaultCommand(int id, int code) override {
        commands.emplace_back(id, code);
        command_thread = QThread::currentThreadId();
    }
    void Timer(int timer_id) override { timers.push_back(timer_id); }
    void Size(int size_type) override { sizes.push_back(size_type); }
    void Activate(int state, bool) override { activations.push_back(state); }
    // Counts first, then leaves the closing itself to Dialog::Close.
    void Close() override {
        ++closes;
        Dialog::Close();
    }
    void WindowMessage(std::uint32_t message, std::uint32_t, std::uint32_t) override {
        other_messages.push_back(message);
    }
};

// Runs action once the modal loop is running.
int ExecuteWith(TestDialog& dialog, std::function<void(TestDialog&)> action) {
    // A timer of 0 fires once an event loop runs, and Execute blocks until the dialog ends, so the
    // action has to be queued first. With the dialog as context, the call is dropped if the dialog
    // is destroyed before that.
    QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
    return dialog.Execute();
}

TEST(Dialog, CreateBuildsTheTemplateInDialogUnitsOfItsFont) {
    TestDialog dialog;
    dialog.Create();
    // The axes scale separately: x is units * 7 / 4 and y is units * 14 / 8, rounded to the
    // nearest pixel. So 120 by 100 units give 210 by 175, and the list's 10,50 gives 17.5 and
    // 87.5, rounded up to 18,88.
    EXPECT_EQ(dialog.Units().x, 7);
    EXPECT_EQ(dialog.Units().y, 14);
    EXPECT_EQ(dialog.size(), QSize(210, 175));
    EXPECT_EQ(dialog.ItemWidget(150)->geometry(), QRect(105, 18, 70, 25));
    EXPECT_EQ(dialog.ItemWidget(170)->geometry(), QRect(18, 88, 105, 70));
    EXPECT_EQ(dialog.Caption(), "Caption \x93quoted\x94");
    ASSERT_EQ(dialog.Controls().size(), std::size(kControls));
    // Controls keeps the order of the template, so one index walks both.
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        EXPECT_EQ(dialog.Controls()[i]->Id(), kControls[i].id);
        EXPECT_EQ(dialog.Controls()[i]->Widget()->font().pixelSize(), 12);
    }
    EXPECT_NE(dialog.List(170), nullptr);
    EXPECT_EQ(dialog.List(160), nullptr);  // an edit, not a list
    EXPECT_EQ(dialog.Item(999), nullptr);
    EXPECT_EQ(dialog.ItemText(kNoId), "label");
}

TEST(Dialog, SetupRunsOnceWhenTheControlsExist) {
    TestDialog dialog;
    dialog.Create();
    // A second Create must not run setup again, which would add another "start" to the vector.
    dialog.Create();
    EXPECT_EQ(dialog.setup_texts, (std::vector<std::string>{"start"}));
}

TEST(Dialog, ModalRunsEndWithTheirCode) {
    struct Case {
        const char* what;
        std::function<void(TestDialog&)> action;
        int code;
    };
    const Case cases[] = {
        {"OK button", [](TestDialog& d) { d.Button(1)->click(); }, kIdOk},
        {"Cancel button", [](TestDialog& d) { d.Button(2)->click(); }, kIdCancel},
        {"Escape", [](TestDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, kIdCancel},
        {"Enter in the edit presses the default button",
         [](TestDialog& d) { QTest::keyClick(d.ItemWidget(160), Qt::Key_Return); }, kIdOk},
        {"Enter on a focused button presses that button",
         [](TestDialog& d) {
             // The route ends the run with 7, which the default button would not give, so pressing
             // OK by mistake could not pass.
             d.Route(150, [&d](int) { d.EndDialog(7); });
             QTest::keyClick(d.ItemWidget(150), Qt::Key_Return);
         },
         7},
        {"closing the window", [](TestDialog& d) { d.close(); }, kIdCancel},
        {"a posted OK command", [](TestDialog& d) { PostMessage(d.Id(), kWmCommand, kIdOk, 0); },
         kIdOk},
        {"EndDialog", [](TestDialog& d) { d.EndDialog(42); }, 42},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, as the one before has ended and may still hold a route.
        TestDialog dialog;
        EXPECT_EQ(ExecuteWith(dialog, c.action), c.code) << c.what;
        EXPECT_FALSE(dialog.isVisible()) << c.what;
    }
}

TEST(Dialog, EnterWithoutADefaultButtonSendsTheOkCommand) {
    // The edit is the lone control, so no button can take the key. Key_Enter is the one on the
    // numeric keypad, where the cases above send Key_Return.
    constexpr ControlTemplate controls[] = {
        {ControlKind::kEdit, 160, "", style::kTabStop, 1, 1, 40, 12},
    };
    const DialogTemplate plain = {"PLAIN", nullptr, "",      window_style::kPopup, 0, 0, 60, 20,
                                  "Arial", 8,       controls};
    TestDialog dialog(plain);
    EXPECT_EQ(ExecuteWith(dialog,
                          [](TestDialog& d) { QTest::keyClick(d.ItemWidget(160), Qt::Key_Enter); }),
              kIdOk);
}

TEST(Dialog, CloseRunsTheCloseHandler) {
    TestDialog dialog;
    EXPECT_EQ(ExecuteWith(dialog, [](TestDialog& d) { d.close(); }), kIdCancel);
    // One and not two: ending the run must not go through the Close handler again.
    EXPECT_EQ(dialog.closes, 1);
}

TEST(Dialog, EndingInSetupReturnsWithoutRunning) {
    TestDialog dialog;
    int shown = 0;
    dialog.on_setup = [&](TestDialog& d) {
        // Adds 1 if the window is already on screen. Setup has to come before the first show, so
        // the sum stays 0.
        shown += d.isVisible();
        d.EndDialog(9);
    };
    EXPECT_EQ(dialog.Execute(), 9);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(Dialog, NotificationsGoToTheirRouteElseToTheDefaultHandler) {
    TestDialog dialog;
    dialog.Create();
    std::vector<int> routed;
    dialog.Route(170, [&](int code) { routed.push_back(code); });
    dialog.Notify(170, kLbnSelChange);
    dialog.Notify(150, kBnClicked);
    dialog.Button(150)->click();
    // MakeLong puts its first argument in the low word and the code in the high word. The low word
    // is nonzero for a control's notification, so this reaches the route just as Notify(170,
    // kLbnDblClk) would.
    dialog.SendMessage(kWmCommand, 170, MakeLong(1, kLbnDblClk));
    EXPECT_EQ(routed, (std::vector<int>{kLbnSelChange, kLbnDblClk}));
    // The same pair twice: one from Notify and one from the real click, which arrive alike.
    EXPECT_EQ(dialog.child_defaults,
              (std::vector<std::pair<int, int>>{{150, kBnClicked}, {150, kBnClicked}}));
    EXPECT_TRUE(dialog.commands.empty());
}

TEST(Dialog, CommandsWithoutAControlGoToCommandRoutesElseTheDefault) {
    TestDialog dialog;
    dialog.Create();
    std::vector<int> routed;
    dialog.RouteCommand(300, [&](int code) { routed.push_back(code); });
    // No control has id 101 or 300 and the low word is 0, so these are commands. 101 has no route
    // and lands in DefaultCommand with code 2; 300 goes to its route with code 5 and is not passed
    // on.
    dialog.SendMessage(kWmCommand, 101, MakeLong(0, 2));
    dialog.SendMessage(kWmCommand, 300, MakeLong(0, 5));
    dialog.SendMessage(kWmUser + 3, 0, 0);
    EXPECT_EQ(dialog.commands, (std::vector<std::pair<int, int>>{{101, 2}}));
    EXPECT_EQ(routed, (std::vector<int>{5}));
    EXPECT_TRUE(dialog.child_defaults.empty());
    EXPECT_EQ(dialog.other_messages, (std::vector<std::uint32_t>{kWmUser + 3}));
}

TEST(Dialog, MessagesPostedFromAnotherThreadArriveOnTheGuiThread) {
    TestDialog dialog;
    dialog.Create();
    // Read here so that the thread uses just this number and does not touch the dialog object.
    const WindowId id = dialog.Id();
    bool posted = false;
    std::thread hook([&] {
        for (int i = 0; i < 3; ++i) posted = PostMessage(id, kWmCommand, 101, MakeLong(0, 2));
    });
    // The join orders the thread's writes to posted before the read below. It also blocks this
    // thread, so the three commands stay queued until qWaitFor runs the event loop.
    hook.join();
    EXPECT_TRUE(posted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.commands.size() == 3; }));
    EXPECT_EQ(dialog.commands.front(), std::make_pair(101, 2));
    EXPECT_EQ(dialog.command_thread, QThread::currentThreadId());
}

TEST(Dialog, PostingToAnEndedDialogIsRefused) {
    WindowId id = 0;
    {
        TestDialog dialog;
        // The id is valid from construction on, before Create.
        id = dialog.Id();
        EXPECT_NE(id, 0u);
        EXPECT_TRUE(PostMessage(id, kWmUser, 0, 0));  // dropped with the dialog
    }
    EXPECT_FALSE(PostMessage(id, kWmCommand, 101, MakeLong(0, 2)));
    EXPECT_FALSE(PostMessage(0, kWmCommand, 101, 0));
    // Gives the message queued before the destruction its chance to be delivered; it must not
    // reach the destroyed dialog.
    QApplication::processEvents();
}

TEST(Dialog, TimersTickUntilKilled) {
    TestDialog dialog;
    dialog.Create();
    // Two timers run at once, told apart by id. Waiting for ticks of both shows that the second
    // did not replace the first.
    ASSERT_TRUE(dialog.SetTimer(69, 5));
    ASSERT_TRUE(dialog.SetTimer(111, 1));
    EXPECT_TRUE(dialog.TimerRunning(69));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::count(dialog.timers.begin(), dialog.timers.end(), 69) >= 2 &&
               std::count(dialog.timers.begin(), dialog.timers.end(), 111) >= 1;
    }));
    EXPECT_TRUE(dialog.KillTimer(69));
    EXPECT_FALSE(dialog.KillTimer(69));
    EXPECT_FALSE(dialog.TimerRunning(69));
    EXPECT_TRUE(dialog.KillTimer(111));
    // Ticks from before the kill are cleared, then qWait runs the event loop so that a timer still
    // alive would show itself.
    dialog.timers.clear();
    QTest::qWait(30);
    EXPECT_TRUE(dialog.timers.empty());
}

TEST(Dialog, ModelessDialogEndsWithASignal) {
    TestDialog dialog;
    dialog.Create();
    dialog.ShowWindow(kSwShowNormal);
    EXPECT_TRUE(dialog.isVisible());
    // The spy has to exist before the click, because Ended is emitted while the click is handled
    // and not later from the queue.
    QSignalSpy ended(&dialog, &Dialog::Ended);
    dialog.Button(2)->click();
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.takeFirst().at(0).toInt(), kIdCancel);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(Dialog, ShowCommandsMinimizeRestoreAndHide) {
    TestDialog dialog;
    // No Create beforehand: ShowWindow has to build the dialog itself.
    dialog.ShowWindow(kSwShowMinimized);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.Minimized());
    dialog.ShowWindow(kSwShowNormal);
    EXPECT_FALSE(dialog.Minimized());
    EXPECT_EQ(dialog.sizes, (std::vector<int>{kSizeMinimized, kSizeRestored}));
    dialog.ShowWindow(kSwHide);
    EXPECT_FALSE(dialog.isVisible());
    dialog.ShowWindow(kSwShowMinNoActive);
    EXPECT_TRUE(dialog.Minimized());
}

TEST(Dialog, TopmostChangesTheLayerOnly) {
    TestDialog dialog;
    dialog.ShowWindow(kSwShowNormal);
    // Qt hides a window when setWindowFlags changes its flags, so visibility, position and size
    // are compared across the change.
    const QPoint position = dialog.pos();
    const QSize size = dialog.size();
    dialog.SetTopmost(true);
    EXPECT_TRUE(dialog.Topmost());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    // The native window has flags of its own besides the widget's, so both are checked.
    EXPECT_TRUE(dialog.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.pos(), position);
    EXPECT_EQ(dialog.size(), size);
    dialog.SetTopmost(false);
    EXPECT_FALSE(dialog.Topmost());
    EXPECT_FALSE(dialog.windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(Dialog, ButtonsMadeAtRunTimeHaveTheirPixelsAndTheSystemFont) {
    TestDialog dialog;
    dialog.Create();
    // This rectangle is in pixels: taken as dialog units, 153,104 would land at 268,182.
    PushButton* button = dialog.CreateButton(203, "Third", QRect(153, 104, 73, 21));
    EXPECT_EQ(dialog.Button(203), button);
    EXPECT_EQ(button->geometry(), QRect(153, 104, 73, 21));
    EXPECT_EQ(button->font(), SystemFont());
    EXPECT_FALSE(button->isDefault());
    EXPECT_EQ(dialog.ItemText(203), "Third");
    button->click();
    EXPECT_EQ(dialog.child_defaults, (std::vector<std::pair<int, int>>{{203, kBnClicked}}));
}

TEST(Dialog, ItemTextOperations) {
    TestDialog dialog;
    dialog.Create();
    char buffer[8];
    // The size counts the closing zero, so 3 leaves room for two characters of "start", and 2 is
    // returned.
    EXPECT_EQ(dialog.GetItemText(160, buffer, 3), 2u);
    EXPECT_STREQ(buffer, "st");
    dialog.SetItemText(160, "\xA7 x");
    EXPECT_EQ(dialog.EditItem(160)->Text(), "\xA7 x");
    // An unknown id must still empty the buffer, which holds "st" from before.
    EXPECT_EQ(dialog.GetItemText(999, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    const QFont large = CreateFont("Times New Roman", -18);
    dialog.SetItemFont(160, large);
    EXPECT_EQ(dialog.ItemFont(160), large);
    dialog.EnableItem(150, false);
    EXPECT_FALSE(dialog.ItemWidget(150)->isEnabled());
}

TEST(Dialog, PlacedFromTheOwnersClientAreaOrFromTheScreen) {
    TestDialog owner;
    owner.move(200, 100);
    owner.ShowWindow(kSwShowNormal);
    // The position counts from the owner's client area, not from its frame, hence mapToGlobal and
    // not owner.pos() on the expected side.
    TestDialog owned(kTemplate, &owner);
    owned.Create();
    // 10,20 dialog units of a 7 x 14 font.
    EXPECT_EQ(owned.pos(), owner.mapToGlobal(QPoint(18, 35)));
    TestDialog on_screen(kScreenTemplate, &owner);
    on_screen.Create();
    EXPECT_EQ(on_screen.pos(), QPoint(14, 28));
}

TEST(Dialog, FoundByClassAndByTemplate) {
    TestDialog dialog;
    EXPECT_EQ(FindDialog("TEST"), nullptr);  // not shown yet
    dialog.ShowWindow(kSwShowNormal);
    // FindWindow goes by the window class and FindDialog by the template name, two different
    // strings in kTemplate.
    EXPECT_EQ(FindWindow("TESTCLASS"), &dialog);
    EXPECT_EQ(FindDialog("TEST"), &dialog);
    EXPECT_EQ(FindWindow("OTHER"), nullptr);
}

TEST(Dialog, ActivationReachesTheHandler) {
    TestDialog dialog;
    dialog.ShowWindow(kSwShowNormal);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_FALSE(dialog.activations.empty());
    EXPECT_EQ(dialog.activations.back(), kWaActive);
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(dialog.activations.back(), kWaInactive);
}

TEST(WindowOps, BeepHandlerStandsInForTheBeep) {
    std::vector<unsigned> beeps;
    SetBeepHandler([&](unsigned type) { beeps.push_back(type); });
    MessageBeep(0);
    MessageBeep(48);
    // The handler holds a reference to beeps, so it has to be removed before the vector goes away.
    // The beep after this must not be recorded.
    SetBeepHandler(nullptr);
    MessageBeep(0);
    EXPECT_EQ(beeps, (std::vector<unsigned>{0, 48}));
}

}  // namespace
}  // namespace zelta::ui
