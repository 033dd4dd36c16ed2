/*
 * Checks ListBox as a list of byte strings addressed by index: where entries are placed, how
 * searches walk, what bad indexes return, how rows are drawn and which user actions are reported.
 * Sorted lists choose the index themselves and return it, and item data and spoken texts travel
 * with their entry when it moves. The drawing tests grab the widget and look for dark pixels, and
 * the notification tests attach a NotificationRecorder before acting. Several pixel figures rest
 * on the 8 point dialog font, whose base units are 7 x 14.
 */
#include "platform/ui/list_box.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "platform/ui/ansi_text.h"
#include "platform/ui/fonts.h"
#include "platform/ui/messages.h"
#include "tests/ui/notification_recorder.h"

namespace zelta::ui {
namespace {

std::vector<std::string> Texts(const ListBox& list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list.Count(); ++i) texts.push_back(list.Text(i));
    return texts;
}

// Goes through Add, so in a sorted list the entries need not end up in the order given.
ListBox* Filled(ListBox& list, std::initializer_list<const char*> texts) {
    for (const char* text : texts) list.Add(text);
    return &list;
}

TEST(ListBox, SortedAddReturnsWhereTheEntryWasPlaced) {
    ListBox list(103, style::kSorted, nullptr);
    struct Step {
        const char* text;
        int index;
    };
    const Step steps[] = {
        {"M", 0}, {"C", 0}, {"x", 2}, {"a", 0}, {"m", 3}, {"Enter\t(S)", 2}, {"Enter", 2},
    };
    // After M, C, x and a the list is a, C, M, x; m then goes behind its equal M, at 3. "Enter"
    // lands at 2, ahead of the longer text that begins with it.
    for (const Step& step : steps) EXPECT_EQ(list.Add(step.text), step.index) << step.text;
    // Letter case is ignored; equal entries keep the order they came in.
    EXPECT_EQ(Texts(list),
              (std::vector<std::string>{"a", "C", "Enter", "Enter\t(S)", "M", "m", "x"}));
}

TEST(ListBox, UnsortedAddAppends) {
    ListBox list(102, 0, nullptr);
    EXPECT_EQ(list.Add("z"), 0);
    EXPECT_EQ(list.Add("a"), 1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"z", "a"}));
}

TEST(ListBox, SecondListStaysAlignedByInsertingAtTheSortedIndex) {
    // Key list and text list: every key goes into the sorted list, its text
    // into the unsorted one at the index the key got.
    ListBox keys(103, style::kSorted, nullptr);
    ListBox values(105, 0, nullptr);
    const std::pair<const char*, const char*> entries[] = {
        {"Q\t", "que"}, {"B\t(S)", "Bee"}, {"F12\t", ""},        {"A\t", "ay"},
        {"b\t", "bee"}, {"Z\t(C)", "zed"}, {"Num 7\t", "seven"}, {"A\t(SCA)", "all"},
    };
    for (const auto& [key, value] : entries) {
        // The index is right only until the next Add, which may move the entry, so the text and
        // the data are put in at once.
        const int index = keys.Add(key);
        ASSERT_NE(index, kLbErr);
        ASSERT_EQ(values.Insert(index, value), index);
        // The first byte of the text serves as a check value; for the empty text of F12 it is the
        // closing zero, so 0.
        keys.SetItemData(index, static_cast<std::uint32_t>(value[0]));
    }
    ASSERT_EQ(keys.Count(), values.Count());
    for (int i = 0; i < keys.Count(); ++i) {
        const std::string key = keys.Text(i);
        const auto* entry = std::find_if(std::begin(entries), std::end(entries),
                                         [&](const auto& e) { return key == e.first; });
        ASSERT_NE(entry, std::end(entries)) << key;
        EXPECT_EQ(values.Text(i), entry->second) << key;
        EXPECT_EQ(keys.ItemData(i), static_cast<std::uint32_t>(entry->second[0])) << key;
        if (i > 0) {
            EXPECT_LE(EntryList::Compare(FromAnsi(keys.Text(i - 1)), FromAnsi(key)), 0);
        }
    }
}

TEST(ListBox, PrefixSearchStartsAfterTheStartAndWrapsRound) {
    ListBox list(102, 0, nullptr);
    Filled(list, {"<off>", "Work", "work2", "Game", "Workshop"});
    struct Case {
        int start;
        const char* text;
        int found;
    };
    // From 4, "work" wraps past 0 to 1. From 3, "g" finds the start entry itself after a full
    // round. A start of 99, beyond the end, searches from the top, and an empty prefix matches the
    // very next entry, 3 from 2.
    const Case cases[] = {
        {0, "work", 1},   {1, "work", 2},   {2, "WORK", 4},
        {4, "work", 1},   {-1, "<off>", 0}, {0, "<off>", 0},  // the start entry comes last
        {3, "g", 3},      {99, "g", 3},     {-1, "Workshop", 4},
        {0, "x", kLbErr}, {2, "", 3},       {0, "Workshopping", kLbErr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.FindPrefix(c.start, c.text), c.found) << c.start << " " << c.text;
}

TEST(ListBox, SelectPrefixPicksAnEarlierLongerNameAfterTheFirstEntry) {
    ListBox list(102, 0, nullptr);
    Filled(list, {"<off>", "Workshop", "Work"});
    // "Workshop" also begins with "Work" and comes first after 0; the exact name at 2 gets no
    // preference.
    EXPECT_EQ(list.SelectPrefix(0, "Work"), 1);
    EXPECT_EQ(list.CurSel(), 1);
    // No match: the selection stays.
    EXPECT_EQ(list.SelectPrefix(0, "Play"), kLbErr);
    EXPECT_EQ(list.CurSel(), 1);
}

TEST(ListBox, ExactSearchIgnoresCaseButNotLength) {
    ListBox list(101, style::kSorted, nullptr);
    Filled(list, {"Arial", "Arial Black", "Courier"});
    EXPECT_EQ(list.FindExact(-1, "ARIAL"), 0);
    EXPECT_EQ(list.FindExact(0, "arial"), 0);
    EXPECT_EQ(list.FindExact(-1, "arial b"), kLbErr);
}

TEST(ListBox, IndexOperationsRefuseIndexesThatDoNotExist) {
    ListBox list(102, 0, nullptr);
    Filled(list, {"a", "b"});
    EXPECT_EQ(list.Insert(3, "x"), kLbErr);
    EXPECT_EQ(list.Insert(-1, "c"), 2);
    EXPECT_EQ(list.Insert(0, "first"), 0);
    EXPECT_EQ(list.Delete(4), kLbErr);
    // Delete returns how many entries are left, here 3 of 4.
    EXPECT_EQ(list.Delete(0), 3);
    EXPECT_EQ(list.SetItemData(3, 1), kLbErr);
    EXPECT_EQ(list.ItemData(3), kNoItemData);
    EXPECT_EQ(list.ItemData(0), 0u);
    EXPECT_EQ(list.TextLength(2), 1);
    EXPECT_EQ(list.TextLength(-1), kLbErr);
    EXPECT_EQ(list.Text(7), "");
    EXPECT_EQ(list.SetCurSel(3), kLbErr);
    EXPECT_EQ(list.CurSel(), kLbErr);
    EXPECT_EQ(list.SetCurSel(2), 2);
    // -1 clears the selection, yet returns kLbErr just as a refused index does.
    EXPECT_EQ(list.SetCurSel(-1), kLbErr);
    EXPECT_EQ(list.CurSel(), kLbErr);
    list.Reset();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FindPrefix(-1, ""), kLbErr);
}

TEST(ListBox, ItemDataKeepsThirtyTwoBits) {
    ListBox list(103, style::kSorted, nullptr);
    list.Add("k");
    // The value needs all 32 bits, so a narrower store would lose part of it.
    ASSERT_EQ(list.SetItemData(0, 0xFFFE0007u), 0);
    EXPECT_EQ(list.ItemData(0), 0xFFFE0007u);
    // Data moves with its entry when a sorted insertion lands before it.
    list.Add("a");
    EXPECT_EQ(list.ItemData(1), 0xFFFE0007u);
}

TEST(ListBox, TabStopsAreDialogUnitsOfTheListsFont) {
    ListBox list(103, style::kUseTabStops, nullptr);
    list.setFont(DialogFont("MS Sans Serif", 8));  // 7 pixels a character
    const int stops[] = {40, 70};
    list.SetTabStops(stops);
    // 40 * 7 / 4 is 70, and 70 * 7 / 4 is 122.5, rounded up to 123.
    EXPECT_EQ(list.TabStopPixels(), (std::vector<int>{70, 123}));
    // Without stops of its own the list falls back to one every 32 units, 56 pixels in this font.
    list.SetTabStops({});
    const std::vector<int> evenly = list.TabStopPixels();
    ASSERT_GE(evenly.size(), 2u);
    EXPECT_EQ(evenly[0], 56);
    EXPECT_EQ(evenly[1], 112);
}

// Columns of the first row in which some pixel is dark.
std::vector<bool> InkedColumns(ListBox& list) {
    const QImage image = list.grab().toImage();
    std::vector<bool> inked(static_cast<std::size_t>(image.width()), false);
    // Leaves out the top two pixel lines and stops short of the row's end. Only a grey below 100
    // counts as ink, so pale letter edges do not.
    for (int y = 2; y < list.ItemHeight() - 1; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) inked[static_cast<std::size_t>(x)] = true;
    return inked;
}

// Covers from up to but not including to. Both must lie within the image, as the index is not
// checked.
bool AnyInk(const std::vector<bool>& inked, int from, int to) {
    for (int x = from; x < to; ++x)
        if (inked[static_cast<std::size_t>(x)]) return true;
    return false;
}

TEST(ListBox, TabsInATextMoveToTheTabStops) {
    ListBox list(103, style::kUseTabStops, nullptr);
    list.setFont(DialogFont("MS Sans Serif", 8));
    list.resize(200, 60);
    const int stops[] = {40, 70};
    list.SetTabStops(stops);
    list.Add("I\tI\tI");
    const std::vector<bool> inked = InkedColumns(list);
    const int margin = 2;
    // The letters are narrow, so each leaves a gap before the next stop: ink is expected at the
    // margin, from 72 and from 125, and none between.
    EXPECT_TRUE(AnyInk(inked, 0, 10));
    EXPECT_FALSE(AnyInk(inked, 10, margin + 70));
    EXPECT_TRUE(AnyInk(inked, margin + 70, margin + 80));
    EXPECT_FALSE(AnyInk(inked, margin + 80, margin + 123));
    EXPECT_TRUE(AnyInk(inked, margin + 123, margin + 133));
}

TEST(ListBox, EveryRowHasTheItemHeight) {
    ListBox list(105, 0, nullptr);
    list.setFont(DialogFont("MS Sans Serif", 8));
    list.resize(100, 100);
    Filled(list, {"a", "b", "c"});
    EXPECT_EQ(list.ItemHeight(), 14);
    list.SetItemHeight(20);
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(list.ItemHeight(), 20);
    EXPECT_EQ(list.visualRect(list.model()->index(2, 0)).top(), 40);
    // A new font brings the font's height back.
    QFont large = CreateFont("Times New Roman", -18);
    list.setFont(large);
    EXPECT_EQ(list.ItemHeight(), QFontMetrics(large).ascent() + QFontMetrics(large).descent());
}

TEST(ListBox, TopIndexScrollsWithoutSelecting) {
    ListBox list(103, 0, nullptr);
    list.setFont(DialogFont("MS Sans Serif", 8));
    // 45 pixels hold about three rows of 14, so 20 entries need scrolling.
    list.resize(80, 45);
    for (int i = 0; i < 20; ++i) list.Add(std::to_string(i));
    list.show();
    EXPECT_EQ(list.TopIndex(), 0);
    EXPECT_EQ(list.SetTopIndex(7), 0);
    EXPECT_EQ(list.TopIndex(), 7);
    EXPECT_EQ(list.CurSel(), kLbErr);
    EXPECT_EQ(list.SetTopIndex(20), kLbErr);
}

TEST(ListBox, OnlyTheUserChangingTheSelectionNotifies) {
    ListBox list(102, style::kNotify, nullptr);
    NotificationRecorder recorder;
    recorder.Attach(list);
    list.resize(100, 100);
    list.show();
    Filled(list, {"a", "b", "c"});
    list.SetCurSel(0);
    // Selects index 2, which the next line then deletes, so losing the selected entry is covered
    // as well.
    list.SelectPrefix(-1, "c");
    list.Delete(2);
    list.Reset();
    Filled(list, {"a", "b", "c"});
    EXPECT_EQ(recorder.Count(kLbnSelChange), 0);

    const QRect row = list.visualRect(list.model()->index(1, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(list.CurSel(), 1);
    EXPECT_EQ(recorder.Count(kLbnSelChange), 1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(recorder.Count(kLbnDblClk), 1);
    for (const auto& [id, code] : recorder.seen) EXPECT_EQ(id, 102);
}

TEST(ListBox, WithoutNotifyStyleClicksReportNoSelection) {
    ListBox list(201, 0, nullptr);
    NotificationRecorder recorder;
    recorder.Attach(list);
    list.resize(100, 100);
    list.show();
    Filled(list, {"a", "b"});
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(1, 0)).center());
    // The click still selects; without kNotify it is just not reported.
    EXPECT_EQ(list.CurSel(), 1);
    EXPECT_EQ(recorder.Count(kLbnSelChange), 0);
}

TEST(ListBox, EveryByteRoundTripsThroughAnEntry) {
    ListBox list(103, style::kSorted, nullptr);
    std::string bytes;
    for (int b = 1; b <= 255; ++b) bytes.push_back(static_cast<char>(b));
    const int index = list.Add(bytes);
    EXPECT_EQ(list.Text(index), bytes);
    EXPECT_EQ(list.FindExact(-1, bytes), index);
    EXPECT_EQ(list.TextLength(index), 255);
}

// The rows as a screen reader names them: the list's accessible children.
std::vector<std::string> SpokenRows(ListBox& list) {
    std::vector<std::string> rows;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&list);
    // Without an interface there are no rows, so the caller's comparison fails instead of a null
    // pointer being followed.
    if (accessible == nullptr) return rows;
    for (int i = 0; i < accessible->childCount(); ++i)
        rows.push_back(accessible->child(i)->text(QAccessible::Name).toStdString());
    return rows;
}

// A spoken text names its row for screen readers, goes with the entry when
// others are placed before it, and changes nothing the list shows.
TEST(ListBox, SpokenTextNamesTheRowForScreenReaders) {
    ListBox list(103, style::kSorted, nullptr);
    list.resize(100, 100);
    list.show();
    Filled(list, {"F1\t\t\xBB [Work]", "A\t(S)"});
    EXPECT_EQ(list.SetSpokenText(1, "F1: selects Work"), 0);
    EXPECT_EQ(list.SetSpokenText(2, "nothing"), kLbErr);
    EXPECT_EQ(list.SetSpokenText(-1, "nothing"), kLbErr);
    // B sorts between the two, which moves F1 from 1 to 2 together with its spoken text.
    EXPECT_EQ(list.Add("B"), 1);
    // Rows that were given no spoken text are named by the text they show.
    EXPECT_EQ(SpokenRows(list), (std::vector<std::string>{"A\t(S)", "B", "F1: selects Work"}));
    EXPECT_EQ(list.SpokenText(2), "F1: selects Work");
    EXPECT_EQ(list.SpokenText(0), "") << "never given one";
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"A\t(S)", "B", "F1\t\t\xBB [Work]"}));
    EXPECT_EQ(list.FindExact(-1, "F1: selects Work"), kLbErr) << "searches find the shown text";
}

}  // namespace
}  // namespace zelta::ui
