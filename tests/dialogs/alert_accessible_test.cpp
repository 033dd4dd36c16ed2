// The message box and the info box as a screen reader finds them: modal
// alerts whose description is their message, so that the reader speaks it as
// the box appears, also the info box, which never takes the keyboard.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>
#include <functional>
#include <string>

#include "editor/dialogs/info_box.h"
#include "editor/dialogs/message_box.h"
#include "platform/ui/dialog.h"
#include "resources/templates.h"
#include "tests/dialogs/box_driver.h"

namespace zelta {
namespace {

// The defaults are those of a box that was not found, so a check on open fails when nothing was
// recorded.
struct SpokenBox {
    bool open = false;
    QAccessible::Role role = QAccessible::NoRole;
    std::string name;
    std::string description;
    bool modal = false;
};

// Copies what a screen reader would get while the box is still open, because the caller compares
// it after the box has ended. A null box and a box without an accessible interface both come back
// with open false.
SpokenBox Hear(ui::Dialog* box) {
    SpokenBox spoken;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    if (box == nullptr || accessible == nullptr) return spoken;
    spoken.open = true;
    spoken.role = accessible->role();
    spoken.name = accessible->text(QAccessible::Name).toStdString();
    spoken.description = accessible->text(QAccessible::Description).toStdString();
    spoken.modal = accessible->state().modal;
    return spoken;
}

TEST(AlertAccessible, BoxesAreModalAlertsDescribedByTheirMessage) {
    struct Case {
        const char* what;
        const char* template_name;
        std::function<void()> show;
        const char* name;
        const char* description;
    };
    // The message box case has a line break written as \r\n and expects a plain \n in the
    // description.
    const Case cases[] = {
        {"message box", kMessageBoxTemplate,
         [] { ShowMessageBox("Are You Sure ?", "You will lose\r\nall of Work", "Yes,No"); },
         "Are You Sure ?", "You will lose\nall of Work"},
        {"info box", kInfoBoxTemplate, [] { ShowInfoBox("That map exists!", 60000); }, "",
         "That map exists!"},
    };
    for (const Case& c : cases) {
        // The look at the box is queued before show() runs, since show() returns only after the
        // box has ended. Escape ends it at once; without the key the info box would stay for its
        // 60000 milliseconds.
        SpokenBox spoken;
        const char* name = c.template_name;
        WhenOpen(name, [&spoken](ui::Dialog* box) {
            spoken = Hear(box);
            if (box != nullptr) QTest::keyClick(box, Qt::Key_Escape);
        });
        c.show();
        ASSERT_TRUE(spoken.open) << c.what;
        EXPECT_EQ(spoken.role, QAccessible::AlertMessage) << c.what;
        EXPECT_EQ(spoken.description, c.description) << c.what;
        EXPECT_TRUE(spoken.modal) << c.what;
        // An empty expected name means that the name is not compared, as for the info box.
        if (*c.name != '\0') {
            EXPECT_EQ(spoken.name, c.name) << c.what;
        }
    }
}

// The dialog is created but its modal loop is not run, so its modal state must be false as well as
// its role being the plain one.
TEST(AlertAccessible, OtherDialogsStayDialogs) {
    ui::Dialog dialog(resources::Template("ASKNAME"));
    dialog.Create();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Dialog);
    EXPECT_FALSE(accessible->state().modal) << "not running";
}

}  // namespace
}  // namespace zelta
