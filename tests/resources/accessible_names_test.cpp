// What a screen reader finds in each dialog, through Qt's accessibility
// interface as the AT-SPI bridge reads it: every control has a name, the main
// window's fields and lists are named as the manual calls them, and a label
// names the control it describes, also after its text changed.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>
#include <map>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "platform/ui/push_button.h"
#include "resources/ids/ask_dead_ids.h"
#include "resources/ids/main_window_ids.h"
#include "resources/ids/map_tool_ids.h"
#include "resources/ids/settings_ids.h"
#include "resources/templates.h"

namespace zelta::resources {
namespace {

// The names passed to Template() by the test of all controls; a further template is covered there
// once it is listed here.
const char* const kNames[] = {"MAIN",     "MAPTOOL",  "SETTINGS", "ASKDEAD",
                              "ASKNAME",  "ASKLIST",  "DLG_MBOX", "DLG_INFOBOX",
                              "DLG_FONT", "APPRULES", "APPRULE"};

// Qt keeps the returned interface in its own cache, so callers must not delete it. The tests
// dereference the result at once, so the id must belong to a control of a dialog already created.
QAccessibleInterface* Accessible(const ui::Dialog& dialog, int id) {
    return QAccessible::queryAccessibleInterface(dialog.ItemWidget(id));
}

// The fallback text makes a comparison with an expected name fail readably instead of
// dereferencing null.
std::string NameOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name).toStdString() : "(not accessible)";
}

TEST(AccessibleNames, EveryControlOfEveryTemplateHasOne) {
    for (const char* name : kNames) {
        ui::Dialog dialog(Template(name));
        dialog.Create();
        // Without this check a control that was never created would go unnoticed, since the loop
        // below visits only those that exist.
        ASSERT_EQ(dialog.Controls().size(), Template(name).controls.size());
        for (std::size_t i = 0; i < dialog.Controls().size(); ++i) {
            ui::Control* control = dialog.Controls()[i];
            // The index is printed beside the id because controls without an id of their own could
            // not be told apart by id.
            EXPECT_FALSE(NameOf(control->Widget()).empty())
                << name << " control " << i << " (id " << control->Id() << ")";
        }
    }
}

TEST(AccessibleNames, MainWindowFieldsAndListsAreNamedAsTheManualSays) {
    ui::Dialog dialog(Template("MAIN"));
    dialog.Create();
    // Keyed by control id, which is also what a failed comparison prints.
    const std::map<int, std::string> expected = {
        {main_ids::kShiftBox, "Shift"},
        {main_ids::kCtrlBox, "Ctrl"},
        {main_ids::kAltBox, "Alt"},
        {main_ids::kKeyField, "Key"},
        {main_ids::kTextEdit, "Replacement text"},
        {main_ids::kCharacterPicker, "Character picker"},
        {main_ids::kMapList, "Maps"},
        {main_ids::kKeyList, "Key Assignments"},
        {main_ids::kTextList, "Replacement texts"},
        {main_ids::kMapTool, "Maptool"},
        {main_ids::kAbout, "(c)"},
    };
    for (const auto& [id, name] : expected) EXPECT_EQ(NameOf(dialog.ItemWidget(id)), name) << id;
    // Contents never rename a field, and a picked character is its value.
    dialog.SetItemText(main_ids::kKeyField, "Enter");
    dialog.SetItemText(main_ids::kTextEdit, "typed");
    // The typed content must not leak into the name: the field stays "Key" although it now holds
    // "Enter".
    EXPECT_EQ(NameOf(dialog.ItemWidget(main_ids::kKeyField)), "Key");
    EXPECT_EQ(NameOf(dialog.ItemWidget(main_ids::kTextEdit)), "Replacement text");
    // The role tells a screen reader what kind of control it has reached, so a right name with a
    // wrong role would still mislead the user.
    EXPECT_EQ(Accessible(dialog, main_ids::kCharacterPicker)->role(), QAccessible::ComboBox);
    EXPECT_EQ(Accessible(dialog, main_ids::kMapList)->role(), QAccessible::List);
    EXPECT_EQ(Accessible(dialog, main_ids::kShiftBox)->role(), QAccessible::CheckBox);
}

// Each row creates its dialog afresh and asks for one control's name, so no row depends on texts
// set by another. The expected names are plain captions, without a colon at the end.
TEST(AccessibleNames, LabelsNameTheControlsBesideThem) {
    struct Case {
        const char* dialog;
        int id;
        const char* name;
    } cases[] = {
        {"SETTINGS", settings_ids::kDuration, "Message duration in milliseconds"},
        {"SETTINGS", settings_ids::kBeep, "Beep on map change"},
        {"SETTINGS", settings_ids::kOnTop, "Stay on top"},
        {"SETTINGS", settings_ids::kTitleWhenOff, "Title when <off>"},
        {"ASKDEAD", askdead_ids::kMapName, "Mapname"},
        {"ASKDEAD", askdead_ids::kDefaultText, "Default text"},
        {"ASKLIST", asklist_ids::kNames, "Text"},
        {"MAPTOOL", maptool_ids::kMapList, "Maps"},
    };
    for (const Case& c : cases) {
        ui::Dialog dialog(Template(c.dialog));
        dialog.Create();
        EXPECT_EQ(NameOf(dialog.ItemWidget(c.id)), c.name) << c.dialog << " " << c.id;
    }
}

TEST(AccessibleNames, PromptSetAtRunTimeNamesTheField) {
    ui::Dialog dialog(Template("ASKNAME"));
    dialog.Create();
    // The prompt has a line break and a final colon so that both ways of reading it can be
    // compared. As the field's name the break becomes one space and the colon goes; as the label's
    // own name the colon stays and "\r\n" is reduced to "\n".
    dialog.SetItemText(askname_ids::kPrompt, "Specify a name\r\nfor the new map:");
    EXPECT_EQ(NameOf(dialog.ItemWidget(askname_ids::kName)), "Specify a name for the new map");
    EXPECT_EQ(NameOf(dialog.ItemWidget(askname_ids::kPrompt)), "Specify a name\nfor the new map:");
    // The reader also learns which label belongs to the field.
    QAccessibleInterface* field = Accessible(dialog, askname_ids::kName);
    const auto labels = field->relations(QAccessible::Label);
    // Stops the test before labels[0] is read from an empty list, and rules out a second label
    // claiming the field.
    ASSERT_EQ(labels.size(), 1);
    // Compares the widgets themselves, since equal text alone would not prove that the relation
    // leads to this prompt.
    EXPECT_EQ(labels[0].first->object(), dialog.ItemWidget(askname_ids::kPrompt));
    // Emptying the prompt brings back the fallback "Name", so the field's name must follow the
    // label's current text and not keep the earlier one.
    dialog.SetItemText(askname_ids::kPrompt, "");
    EXPECT_EQ(NameOf(dialog.ItemWidget(askname_ids::kName)), "Name") << "without a prompt";
}

// Covers names that exist only at run time: a message put into a box, a button added after the
// dialog was created, and a label that starts out empty.
TEST(AccessibleNames, RunTimeTextsNameBoxesAndButtons) {
    ui::Dialog box(Template("DLG_MBOX"));
    box.Create();
    box.SetItemText(101, "Mirla could not write to the ini-file.");
    EXPECT_EQ(NameOf(box.ItemWidget(101)), "Mirla could not write to the ini-file.");
    // This button is not part of the template, so its accessible name has to come from the caption
    // given here.
    ui::PushButton* button = box.CreateButton(201, "I know it now...", QRect(6, 104, 221, 21));
    EXPECT_EQ(NameOf(button), "I know it now...");
    ui::Dialog main(Template("MAIN"));
    main.Create();
    // An empty label still needs a name, and "Selector" stands in until there is text to read.
    EXPECT_EQ(NameOf(main.ItemWidget(main_ids::kSelectorLabel)), "Selector") << "while empty";
    main.SetItemText(main_ids::kSelectorLabel, "<not assigned>");
    // The angle brackets must arrive as plain characters and not be taken for markup.
    EXPECT_EQ(NameOf(main.ItemWidget(main_ids::kSelectorLabel)), "<not assigned>");
}

}  // namespace
}  // namespace zelta::resources
