// Dialogs on a real X server: activation and the topmost layer, which the
// offscreen platform does not model.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <vector>

#include "platform/ui/combo_box.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testing/qt_environment.h"
#include "platform/ui/window_ops.h"

namespace zelta::ui {
namespace {

constexpr DialogTemplate kTemplate = {
    "WINDOW",
    nullptr,
    "Window",
    window_style::kPopup | window_style::kCaption | window_style::kSysMenu,
    20,
    20,
    100,
    60,
    "MS Sans Serif",
    8,
    {},
};

constexpr ControlTemplate kEditControls[] = {
    {ControlKind::kEdit, 102, "", style::kBorder | style::kTabStop, 5, 5, 60, 12},
};

constexpr DialogTemplate kEditTemplate = {
    "EDITWINDOW",
    nullptr,
    "Edit window",
    window_style::kPopup | window_style::kCaption | window_style::kSysMenu,
    20,
    20,
    100,
    60,
    "MS Sans Serif",
    8,
    kEditControls,
};

// Keeps the activation states in the order they arrive, so a test can check the latest one or that
// none came.
class Activations : public Dialog {
  public:
    Activations() : Dialog(kTemplate) {}
    std::vector<int> states;

  protected:
    void Activate(int state, bool) override { states.push_back(state); }
};

class DialogWindow : public ::testing::Test {
  protected:
    // Skips the test when the environment reports an error. Otherwise another window is made
    // active first, so that it holds the keyboard and a dialog taking it would be noticed.
    void SetUp() override {
        if (!testing::EnvironmentError().empty()) GTEST_SKIP() << testing::EnvironmentError();
        other_.resize(200, 100);
        // Clear of the dialogs: with base units of 7 x 14, 20,20 units put them at 35,35, and 100
        // by 60 units make them 175 by 105 pixels.
        other_.move(500, 400);
        other_.show();
        other_.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other_));
    }

    // Lets the window system deliver whatever the last call caused.
    static void Settle() { QTest::qWait(150); }

    QWidget other_;
};

TEST_F(DialogWindow, ShowingWithoutActivationLeavesTheKeyboardWhereItIs) {
    Activations dialog;
    dialog.ShowWindow(kSwShowNoActivate);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Settle();
    EXPECT_EQ(ActiveWindow(), &other_);
    EXPECT_TRUE(dialog.states.empty());
}

TEST_F(DialogWindow, ShowingNormallyActivatesAndReportsIt) {
    Activations dialog;
    dialog.ShowWindow(kSwShowNormal);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_FALSE(dialog.states.empty());
    EXPECT_EQ(dialog.states.back(), kWaActive);
    SetActiveWindow(&other_);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other_));
    EXPECT_EQ(dialog.states.back(), kWaInactive);
}

TEST_F(DialogWindow, TopmostNeitherMovesNorActivates) {
    Activations dialog;
    dialog.ShowWindow(kSwShowNoActivate);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Settle();
    const QRect before = dialog.geometry();
    // The last true turns the layer on again after it has been off, so both directions are covered
    // from a visible window.
    for (bool on : {true, false, true}) {
        dialog.SetTopmost(on);
        Settle();
        EXPECT_EQ(dialog.Topmost(), on);
        EXPECT_EQ(bool(dialog.windowHandle()->flags() & Qt::WindowStaysOnTopHint), on);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.geometry(), before);
        EXPECT_EQ(ActiveWindow(), &other_);
        EXPECT_TRUE(dialog.states.empty());
    }
}

// The focused edit loses the focus while the dialog goes away; its
// notification must not reach the dialog, which is no longer there.
TEST_F(DialogWindow, ControlsNotifyNothingWhileTheDialogIsDestroyed) {
    // Static, since a local class cannot use the automatic variables of the function around it.
    static bool gone = false;
    static int late = 0;
    class Focused : public Dialog {
      public:
        Focused() : Dialog(kEditTemplate) {
            Route(102, [](int) {
                // Notifications while the dialog lives, such as the one for gaining the focus, are
                // not counted.
                if (gone) ++late;
            });
        }
        // Runs ahead of the base class destructors, in which the child widgets are deleted, so
        // gone is set by the time the edit loses the focus.
        ~Focused() override { gone = true; }
    };
    {
        Focused dialog;
        dialog.Create();
        dialog.ShowWindow(kSwShowNormal);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.FocusItem(102);
        // Without the focus in place the edit would have none to lose and the test would prove
        // nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.ItemWidget(102)->hasFocus(); }));
    }
    EXPECT_EQ(late, 0);
}

// The height of 126 units is the limit for the opened list, not the height of the closed field.
constexpr ControlTemplate kPickerControls[] = {
    {ControlKind::kComboBox, 206, "", style::kVScroll | style::kTabStop, 5, 5, 30, 126},
};
constexpr DialogTemplate kPickerTemplate = {
    "PICKER",
    nullptr,
    "Picker",
    window_style::kPopup | window_style::kCaption,
    20,
    20,
    100,
    60,
    "MS Sans Serif",
    8,
    kPickerControls,
};

TEST_F(DialogWindow, OpenListOfAComboBoxIsAsHighAsTheTemplateSays) {
    Dialog dialog(kPickerTemplate);
    dialog.Create();
    ComboBox* picker = dialog.Combo(206);
    // Bytes 33 to 255 make 223 entries, so 222 below is the last index. They are far more than
    // fit, so the list has to scroll.
    for (int character = 33; character <= 255; ++character)
        picker->Add(std::string(1, static_cast<char>(character)));
    for (int selected : {-1, 0, 100, 222}) {
        picker->SetCurSel(selected);
        dialog.ShowWindow(kSwShowNormal);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        picker->showPopup();
        QWidget* list = picker->view()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        const QRect field(picker->mapToGlobal(QPoint(0, 0)), picker->size());
        // 126 units of a 14 pixel font are 220.5, rounded to 221, so the list may be from 110 to
        // 221 pixels high.
        const int template_height = dialog.MapDialogRect(QRect(0, 0, 30, 126)).height();
        const QRect open = list->geometry();
        EXPECT_LE(open.height(), template_height) << selected;
        EXPECT_GE(open.height(), template_height / 2) << selected;
        EXPECT_TRUE(open.top() >= field.bottom() || open.bottom() <= field.top())
            << "the list covers its field: " << selected;
        // With -1 nothing is selected and there is no row to look for.
        if (selected >= 0) {
            const QRect row = picker->view()->visualRect(picker->model()->index(selected, 0));
            EXPECT_TRUE(row.top() >= 0 && row.bottom() < picker->view()->viewport()->height())
                << "the selected entry is not in sight: " << selected;
        }
        picker->hidePopup();
        // Hidden so that the next selection is tested from a new show.
        dialog.hide();
    }
}

}  // namespace
}  // namespace zelta::ui
