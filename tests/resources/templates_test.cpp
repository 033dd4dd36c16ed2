/*
 * Checks the dialog templates as data and as the live dialogs built from them, and the icons they
 * show. Lookup, ids and styles are read straight from the template, while layout, list order and
 * the icon control need a created Dialog, because widgets are what those tests examine. The tests
 * share only the list of names and can run in any order.
 */
#include "resources/templates.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/icon_control.h"
#include "platform/ui/icons.h"
#include "platform/ui/list_box.h"
#include "resources/ids/main_window_ids.h"

namespace zelta::resources {
namespace {

// The tests that loop over templates see just these names, so a further template must be added
// here to be checked.
const char* const kNames[] = {"MAIN",     "MAPTOOL",  "SETTINGS", "ASKDEAD",
                              "ASKNAME",  "ASKLIST",  "DLG_MBOX", "DLG_INFOBOX",
                              "DLG_FONT", "APPRULES", "APPRULE"};

TEST(Templates, AllAreThereByTheirNames) {
    for (const char* name : kNames) {
        const ui::DialogTemplate* dialog = FindTemplate(name);
        ASSERT_NE(dialog, nullptr) << name;
        EXPECT_STREQ(dialog->name, name);
    }
    // Lookup heeds case: "MAIN" is found but "main" is not, and an unknown name gives null.
    EXPECT_EQ(FindTemplate("main"), nullptr);
    EXPECT_EQ(FindTemplate("ABOUT"), nullptr);
}

TEST(Templates, IdsAreUniqueWithinATemplate) {
    for (const char* name : kNames) {
        std::set<int> ids;
        for (const ui::ControlTemplate& control : Template(name).controls)
            if (control.id != ui::kNoId) {
                // insert reports false in second when the id is already in the set. Controls with
                // kNoId are passed over, since several may share that value.
                EXPECT_TRUE(ids.insert(control.id).second) << name << " " << control.id;
            }
    }
}

TEST(Templates, EveryControlLiesInsideItsWindow) {
    for (const char* name : kNames) {
        ui::Dialog dialog(Template(name));
        dialog.Create();
        // A child's geometry is relative to its parent, so the window's rectangle starts at 0,0
        // and not at its place on the screen.
        const QRect client(QPoint(0, 0), dialog.size());
        // A control that was not created would otherwise escape the check of its position.
        ASSERT_EQ(dialog.Controls().size(), Template(name).controls.size()) << name;
        for (ui::Control* control : dialog.Controls())
            EXPECT_TRUE(client.contains(control->Widget()->geometry()))
                << name << " control " << control->Id();
    }
}

TEST(Templates, MainWindowIsFoundByItsClassAndTakesNoTabStops) {
    const ui::DialogTemplate& main = Template("MAIN");
    EXPECT_STREQ(main.class_name, "ZELTAWINDOW");
    EXPECT_STREQ(main.caption, "Mirla Editor");
    for (const ui::ControlTemplate& control : main.controls)
        EXPECT_EQ(control.style & ui::style::kTabStop, 0u) << control.id;
}

TEST(Templates, KeyListIsSortedAndTextListIsNot) {
    // Rows of the two lists stay aligned only so.
    ui::Dialog dialog(Template("MAIN"));
    dialog.Create();
    ASSERT_NE(dialog.List(main_ids::kKeyList), nullptr);
    ASSERT_NE(dialog.List(main_ids::kTextList), nullptr);
    // Add returns the row the text landed in. In the sorted list "a" pushes "b" down and gets row
    // 0; in the unsorted one it follows "b" at row 1.
    EXPECT_EQ(dialog.List(main_ids::kKeyList)->Add("b"), 0);
    EXPECT_EQ(dialog.List(main_ids::kKeyList)->Add("a"), 0);
    EXPECT_EQ(dialog.List(main_ids::kTextList)->Add("b"), 0);
    EXPECT_EQ(dialog.List(main_ids::kTextList)->Add("a"), 1);
    // Each typed lookup must find a control of its own kind under the id.
    EXPECT_NE(dialog.Combo(main_ids::kCharacterPicker), nullptr);
    EXPECT_NE(dialog.Check(main_ids::kShiftBox), nullptr);
    EXPECT_NE(dialog.EditItem(main_ids::kKeyField), nullptr);
}

TEST(Icons, BothIconsAreDrawnAt32Pixels) {
    for (const char* name : {"MAIN", "XDEADKEY"}) {
        const QIcon icon = ui::LoadIcon(name);
        ASSERT_FALSE(icon.isNull()) << name;
        EXPECT_EQ(icon.pixmap(32, 32).size(), QSize(32, 32)) << name;
    }
    // An unknown name yields a null icon, not some substitute picture.
    EXPECT_TRUE(ui::LoadIcon("NONE").isNull());
}

TEST(Icons, DeadKeyPromptShowsItsIcon) {
    ui::Dialog dialog(Template("ASKDEAD"));
    dialog.Create();
    const ui::IconControl* icon = nullptr;
    for (ui::Control* control : dialog.Controls())
        if (auto* found = dynamic_cast<ui::IconControl*>(control)) icon = found;
    // The search leaves null when no control is an IconControl, so this must hold before the icon
    // is used.
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->Text(), "XDEADKEY");
    // The name alone proves little; the picture must have been loaded too.
    EXPECT_FALSE(icon->pixmap().isNull());
}

}  // namespace
}  // namespace zelta::resources
