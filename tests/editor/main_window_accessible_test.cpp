// The main window as a screen reader finds it: the window named by its map
// and the product, each row of the two key lists named by its key and what
// that key does, whatever the row shows.
#include <gtest/gtest.h>

#include <QAccessible>
#include <string>
#include <vector>

#include "tests/editor/main_window_fixture.h"
#include "tests/support/accessible.h"

namespace zelta::app::testing {
namespace {

using Names = std::vector<std::string>;

constexpr const char* kConfig =
    "[MAPS]\n+acute=\nWork=\nPlay=\n"
    "[Selectors]\n59_N=Work\n60_CA=Play\n"
    "[Work]\n30_S=alpha\n13_S=+acute,'\n"
    "[Play]\n31_N=beta\n"
    "[ZELTA]\nMessageShowTime=0\nTitleWhenOff=Idle\n";

Names SpokenRows(QWidget* list) {
    Names rows;
    QAccessibleInterface* accessible = zelta::testing::Accessible(list);
    if (accessible == nullptr) return rows;
    for (int i = 0; i < accessible->childCount(); ++i)
        rows.push_back(accessible->child(i)->text(QAccessible::Name).toStdString());
    return rows;
}

std::string SpokenName(QWidget* widget) {
    return zelta::testing::AccessibleText(widget).toStdString();
}

TEST_F(MainWindowTest, KeyListRowsAreNamedByKeyAndAction) {
    Open(kConfig, "Work");
    const Names spoken{"= with Shift: dead key +acute, else '", "A with Shift: alpha",
                       "F1: selects Work", "F2 with Ctrl and Alt: selects Play"};
    EXPECT_EQ(SpokenRows(&List(main_ids::kKeyList)), spoken);
    EXPECT_EQ(SpokenRows(&List(main_ids::kTextList)), spoken)
        << "the text list's rows, empty for dead keys and selectors, say the same";
    // What the lists show stays as it was.
    EXPECT_EQ(Rows(List(main_ids::kKeyList)),
              (Names{"=\t(S)\t+acute,'", "A\t(S)", "F1\t\t\xBB [Work]", "F2\t(CA)\t\xBB [Play]"}));
    EXPECT_EQ(Rows(List(main_ids::kTextList)), (Names{"", "alpha", "", ""}));
}

// The title shows the map alone; the window's name adds the product, once.
TEST_F(MainWindowTest, WindowNameSaysTheMapAndTheProduct) {
    struct Case {
        const char* config;
        const char* start_map;
        const char* title;
        const char* name;
    } cases[] = {
        {kConfig, "Work", "Work", "Work - Mirla"},
        {kConfig, "nothing", "Idle", "Idle - Mirla"},
        {"[MAPS]\nWork=\n", "nothing", "Mirla", "Mirla"},
    };
    for (const Case& c : cases) {
        Open(c.config, c.start_map);
        EXPECT_EQ(window_->Caption(), c.title) << c.start_map;
        EXPECT_EQ(SpokenName(window_.get()), c.name) << c.start_map;
        window_.reset();
    }
}

TEST_F(MainWindowTest, WindowNameFollowsTheCurrentMap) {
    Open(kConfig, "Work");
    ui::ListBox& maps = List(main_ids::kMapList);
    maps.SetCurSel(maps.FindExact(-1, "Play"));
    window_->Notify(main_ids::kMapList, ui::kLbnSelChange);
    EXPECT_EQ(window_->Caption(), "Play");
    EXPECT_EQ(SpokenName(window_.get()), "Play - Mirla");
}

}  // namespace
}  // namespace zelta::app::testing
