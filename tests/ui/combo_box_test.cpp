/*
 * Exercises the combo box through the index-based calls of a classic list control: adding,
 * searching, selecting and attaching data to entries. Calls made by the program change the
 * selection silently, while a choice by the user is reported, and the recorder counts those
 * reports.
 */
#include "platform/ui/combo_box.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "platform/ui/messages.h"
#include "tests/ui/notification_recorder.h"

namespace zelta::ui {
namespace {

TEST(ComboBox, SortedListAddsInOrderAndSelectsByPrefix) {
    ComboBox combo(101, style::kSorted, 200, nullptr);
    EXPECT_EQ(combo.Add("Times"), 0);
    EXPECT_EQ(combo.Add("Arial"), 0);
    // Sorting ignores case: "courier" lands between "Arial" and "Times", whereas byte order would
    // put it last, at 2.
    EXPECT_EQ(combo.Add("courier"), 1);
    EXPECT_EQ(combo.CurSel(), kCbErr);
    // Search after the first entry, coming back to it last.
    EXPECT_EQ(combo.SelectPrefix(0, "arial"), 0);
    EXPECT_EQ(combo.CurSel(), 0);
    EXPECT_EQ(combo.Text(), "Arial");
    // A failed search returns kCbErr and leaves the earlier selection in place.
    EXPECT_EQ(combo.SelectPrefix(0, "Verdana"), kCbErr);
    EXPECT_EQ(combo.CurSel(), 0);
    // Starting at -1 searches from the first entry, and case is ignored here too.
    EXPECT_EQ(combo.FindExact(-1, "COURIER"), 1);
    ASSERT_EQ(combo.SetItemData(1, 238), 0);
    EXPECT_EQ(combo.ItemData(1), 238u);
    // An index past the end gives kNoItemData.
    EXPECT_EQ(combo.ItemData(5), kNoItemData);
}

TEST(ComboBox, UnsortedListKeepsCodeOrderForThePicker) {
    ComboBox picker(206, style::kVScroll, 220, nullptr);
    for (int code = 33; code <= 255; ++code)
        ASSERT_EQ(picker.Add(std::string(1, static_cast<char>(code))), code - 33);
    // Codes 33 to 255 make 223 entries, so an entry's index is its code less 33 and the last one
    // is 222.
    EXPECT_EQ(picker.Count(), 223);
    EXPECT_EQ(picker.Text(0), "!");
    EXPECT_EQ(picker.Text(222), "\xFF");
}

TEST(ComboBox, OnlyTheUserChangingTheSelectionNotifies) {
    ComboBox combo(206, 0, 200, nullptr);
    NotificationRecorder recorder;
    recorder.Attach(combo);
    for (const char* text : {"a", "b", "c"}) combo.Add(text);
    combo.show();
    combo.SetCurSel(0);
    combo.SelectPrefix(-1, "b");
    combo.SetText("c");
    // Setting a text that matches an entry selects that entry, here the third.
    EXPECT_EQ(combo.CurSel(), 2);
    combo.SetCurSel(-1);
    EXPECT_EQ(recorder.Count(kCbnSelChange), 0);

    combo.SetCurSel(0);
    // A real key press takes the user's path through the widget, unlike the calls above.
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.CurSel(), 1);
    EXPECT_EQ(recorder.Count(kCbnSelChange), 1);
    // Choosing the selected entry again is a choice too.
    emit combo.activated(1);
    EXPECT_EQ(recorder.Count(kCbnSelChange), 2);
    combo.Reset();
    EXPECT_EQ(combo.CurSel(), kCbErr);
    // Reset clears the selection without a report, so the count stays at 2.
    EXPECT_EQ(recorder.Count(kCbnSelChange), 2);
}

TEST(ComboBox, ClosedFieldIsAsHighAsItsFontNeeds) {
    ComboBox combo(206, 0, 220, nullptr);
    // The 220 given to the constructor must not become the height of the closed field.
    EXPECT_LT(combo.sizeHint().height(), 220);
    EXPECT_GE(combo.maxVisibleItems(), 1);
}

}  // namespace
}  // namespace zelta::ui
