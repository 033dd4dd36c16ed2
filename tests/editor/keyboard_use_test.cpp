// The main window by keyboard alone, with keys pressed on the X server's own
// keyboard: Tab walks every control but the key field and marks the focused
// one (in both looks), Alt+K leads into the key field, and a captured key
// leads out of it again.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "editor/main_window/keyboard_navigation.h"
#include "platform/ui/push_button.h"
#include "platform/ui/testing/qt_environment.h"
#include "resources/templates.h"
#include "tests/editor/main_window_fixture.h"
#include "tests/support/serve_until.h"
// Xlib last: its macros (None, Bool) clash with names in Qt's headers.
#include "tests/e2e_x11/physical_keyboard.h"

namespace zelta::app::testing {
namespace {

using zelta::testing::ServeUntil;

// The Tab chain, from the map list on.
const std::vector<int> kChain = {
    main_ids::kMapList,         main_ids::kMapTool, main_ids::kKeyList,  main_ids::kTextList,
    main_ids::kShiftBox,        main_ids::kCtrlBox, main_ids::kAltBox,   main_ids::kTextEdit,
    main_ids::kCharacterPicker, main_ids::kAdd,     main_ids::kRemove,   main_ids::kKill,
    main_ids::kMakeSelector,    main_ids::kFont,    main_ids::kSettings, main_ids::kHide,
    main_ids::kAbout,           main_ids::kHelp,
};

// The environment variable wins over the directory compiled in, so the tests can run against
// another build tree.
QString Module() {
    const char* binary_dir = std::getenv("ZELTA_BINARY_DIR");
    return QString::fromStdString(std::string(binary_dir ? binary_dir : ZELTA_BINARY_DIR_DEFAULT) +
                                  "/bin/libzeltactl3d.so");
}

// Lets the events of keys already sent arrive.
void Settle() {
    // Ten rounds with a 5 ms sleep wait at least 50 ms; emptying the queue just once would miss
    // events the X server has not delivered yet.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The window is grabbed and not the widget alone, so what the window paints behind the control is
// in the picture too. One fixed format lets two shots be compared pixel by pixel.
QImage Shot(QWidget* widget) {
    QWidget* window = widget->window();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

class KeyboardUseTest : public MainWindowTest {
  protected:
    void SetUp() override {
        // A skip here still runs TearDown, which is why that checks look_3d_ before using it.
        if (!ui::testing::EnvironmentError().empty())
            GTEST_SKIP() << ui::testing::EnvironmentError();
        MainWindowTest::SetUp();
        keyboard_ = std::make_unique<e2e::PhysicalKeyboard>(std::getenv("DISPLAY"));
        ASSERT_TRUE(keyboard_->ready());
    }
    void TearDown() override {
        keyboard_.reset();
        // The window goes before the look it was built with, and the look is taken off the
        // application before it is destroyed.
        window_.reset();
        if (look_3d_) look_3d_->Unregister(qApp);
        look_3d_.reset();
        MainWindowTest::TearDown();
    }

    // Starts from a fresh window and look on every call, so one test can go through both looks.
    // When its waits succeed, the window is active and the map list has the focus, which the Tab
    // walks count from.
    void OpenActive(bool with_3d) {
        window_.reset();
        if (look_3d_) look_3d_->Unregister(qApp);
        look_3d_ = std::make_unique<Look3D>(with_3d, Module());
        if (with_3d) {
            ASSERT_TRUE(look_3d_->Register(qApp));
            look_3d_->AutoSubclass(qApp);
        }
        WriteFile(file_, "[MAPS]\nWork=\n[Work]\n30_N=alpha\n[ZELTA]\nSelected=1\n");
        window_ = std::make_unique<MainWindow>(file_, std::nullopt, *look_3d_);
        window_->Create();
        window_->ShowWindow(ui::kSwShowNormal);
        ASSERT_TRUE(ServeUntil([&] { return window_->isActiveWindow(); }));
        ASSERT_TRUE(ServeUntil([&] { return FocusedId() == main_ids::kMapList; }))
            << "activation gives the map list the focus";
    }

    // Gives 0 when the focus is nowhere or on a widget that is no control of the window.
    int FocusedId() {
        QWidget* focus = QApplication::focusWidget();
        for (ui::Control* control : window_->Controls())
            if (control->Widget() == focus) return control->Id();
        return 0;
    }

    void Tab(bool back = false) {
        if (back) keyboard_->Press(KEY_LEFTSHIFT);
        keyboard_->Tap(KEY_TAB);
        if (back) keyboard_->Release(KEY_LEFTSHIFT);
    }

    std::unique_ptr<e2e::PhysicalKeyboard> keyboard_;
    std::unique_ptr<Look3D> look_3d_;
};

TEST_F(KeyboardUseTest, TabWalksEveryControlButTheKeyFieldAndMarksTheFocus) {
    for (bool with_3d : {false, true}) {
        const char* look = with_3d ? "3-D" : "plain";
        OpenActive(with_3d);
        std::vector<int> walked{FocusedId()};
        QImage focused = Shot(window_->ItemWidget(FocusedId()));
        // With 18 stops the last step expects kChain[18 % 18], the map list again, so the walk
        // also proves that the chain closes.
        for (std::size_t step = 0; step < kChain.size(); ++step) {
            QWidget* was = window_->ItemWidget(walked.back());
            Tab();
            const int expected = kChain[(step + 1) % kChain.size()];
            ASSERT_TRUE(ServeUntil([&] { return FocusedId() == expected; }))
                << look << ": after " << walked.back() << " came " << FocusedId();
            Settle();
            // The picture in focused was taken while this control had the focus, and Settle has
            // let the repaint without it through, so equal pictures mean that no mark is drawn.
            EXPECT_NE(Shot(was), focused)
                << look << ": control " << walked.back() << " looks the same without the focus";
            walked.push_back(FocusedId());
            focused = Shot(window_->ItemWidget(walked.back()));
        }
        // From the map list, Shift+Tab must wrap round to the last stop.
        Tab(/*back=*/true);
        EXPECT_TRUE(ServeUntil([&] { return FocusedId() == kChain.back(); })) << look;
    }
}

TEST_F(KeyboardUseTest, AltKLeadsIntoTheKeyFieldAndACapturedKeyOutOfIt) {
    OpenActive(false);
    QWidget* field = window_->ItemWidget(main_ids::kKeyField);
    // Alt has to be down while K is tapped, or K would arrive as a plain letter.
    keyboard_->Press(KEY_LEFTALT);
    keyboard_->Tap(KEY_K);
    keyboard_->Release(KEY_LEFTALT);
    ASSERT_TRUE(ServeUntil([&] { return field->hasFocus(); }));
    // The library reports a captured key so.
    ASSERT_TRUE(ui::PostMessage(window_->Id(), ui::kWmCommand, main_ids::kCaptureCommand,
                                ui::MakeLong(0, main_ids::kCaptureCode)));
    EXPECT_TRUE(ServeUntil([&] { return FocusedId() == main_ids::kTextEdit; }));

    // Clicked into, the field keeps the focus for key after key.
    window_->ItemWidget(main_ids::kKeyField)->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(ServeUntil([&] { return field->hasFocus(); }));
    ASSERT_TRUE(ui::PostMessage(window_->Id(), ui::kWmCommand, main_ids::kCaptureCommand,
                                ui::MakeLong(0, main_ids::kCaptureCode)));
    // Nothing is to change here, so there is no condition to wait for; the posted message just
    // gets time to arrive.
    Settle();
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(KeyboardUseTest, EnterInAListPressesNoButtonThatHadTheFocusBefore) {
    OpenActive(false);
    int clicks = 0;
    QObject::connect(window_->Button(main_ids::kMapTool), &QAbstractButton::clicked,
                     [&] { ++clicks; });
    Tab();  // to Maptool
    ASSERT_TRUE(ServeUntil([&] { return FocusedId() == main_ids::kMapTool; }));
    // Qt can make a focused push button the default one of its dialog, and Enter then presses it
    // even from another control. Leaving the button for the list has to clear that again.
    EXPECT_TRUE(window_->Button(main_ids::kMapTool)->isDefault()) << "Enter would press it now";
    Tab();  // to the key list
    ASSERT_TRUE(ServeUntil([&] { return FocusedId() == main_ids::kKeyList; }));
    EXPECT_FALSE(window_->Button(main_ids::kMapTool)->isDefault());
    keyboard_->Tap(KEY_ENTER);
    Settle();
    EXPECT_EQ(clicks, 0) << "Enter in the key list opened the map tool";
    EXPECT_EQ(FocusedId(), main_ids::kKeyList);
}

TEST_F(KeyboardUseTest, EveryDialogIsWalkedByTabWithTheFocusMarked) {
    for (const char* name : {"MAPTOOL", "ASKNAME", "ASKLIST", "SETTINGS", "ASKDEAD", "DLG_FONT"}) {
        ui::Dialog dialog(resources::Template(name));
        dialog.Create();
        // The order of Controls() is taken as the Tab order, so the walk starts at the first stop
        // and wraps from the last.
        std::vector<QWidget*> stops;
        for (ui::Control* control : dialog.Controls()) {
            // The policy is a set of bits: a control that takes the focus by click and by Tab
            // counts, one that takes it only by click does not.
            if (control->Widget()->focusPolicy() & Qt::TabFocus) stops.push_back(control->Widget());
        }
        ASSERT_FALSE(stops.empty()) << name;
        dialog.ShowWindow(ui::kSwShowNormal);
        ASSERT_TRUE(ServeUntil([&] { return dialog.isActiveWindow(); })) << name;
        stops.front()->setFocus(Qt::TabFocusReason);
        for (std::size_t step = 0; step < stops.size(); ++step) {
            QWidget* was = stops[step];
            ASSERT_TRUE(ServeUntil([&] { return was->hasFocus(); })) << name << " " << step;
            Settle();
            // Taken only once the focus and its repaint are through, or the picture to compare
            // with could still lack the mark.
            const QImage focused = Shot(was);
            Tab();
            QWidget* next = stops[(step + 1) % stops.size()];
            ASSERT_TRUE(ServeUntil([&] { return next->hasFocus(); }))
                << name << ": Tab from " << was->objectName().toStdString();
            Settle();
            EXPECT_NE(Shot(was), focused)
                << name << ": control " << was->objectName().toStdString() << " shows no focus";
        }
    }
}

}  // namespace
}  // namespace zelta::app::testing
