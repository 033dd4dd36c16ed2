// The main window at run time: the status poll, the activation rule, the size
// change and switching maps from the list.
#include <string>

#include "editor/commands/switch_map.h"
#include "editor/dialogs/info_box.h"
#include "editor/main_window/click_focus.h"
#include "editor/main_window/main_window.h"
#include "platform/ui/list_box.h"
#include "platform/ui/window_ops.h"
#include "zeltalib.h"

namespace zelta::app {

void MainWindow::Timer(int timer_id) {
    PollStatus();
}

// Ticks come from the status listener when a selector hotkey switches the
// map, and from a slow timer besides. The info box runs a nested message
// loop in which ticks keep coming; PollBusy makes those do nothing. A hotkey
// pressed meanwhile sets the library's flag again, and the first tick
// afterwards handles it. A rule's switch is silent: nobody chose anything.
void MainWindow::PollStatus() {
    if (poll_busy_) return;
    if (GETSTATUS(ZELTA_STATUS_RULE_SWITCHED) != 0) RefreshView(ViewPart::kAll);
    if (GETSTATUS(ZELTA_STATUS_MAP_CHANGED) == 0) return;
    poll_busy_ = true;
    if (settings_.do_beep != 0) ui::MessageBeep(ui::kBeepDefault);
    if (settings_.message_show_time != 0) {
        std::string name = MAPBYINDEX(GETSELECTED());
        ShowInfoBox(name.c_str(), static_cast<std::uint16_t>(settings_.message_show_time));
    }
    RefreshView(ViewPart::kAll);
    poll_busy_ = false;
}

void MainWindow::Activate(int state, bool minimized) {
    if (poll_busy_) return;
    SETSILENT(state != ui::kWaInactive || dialog_open_ ? 1 : 0);
    // A click that activated the window keeps the focus on its control.
    std::optional<int> clicked = click_focus_ ? click_focus_->Take() : std::nullopt;
    int focus = main_ids::kMapList;
    if (state != ui::kWaInactive) {
        // Back from a question about what the user typed: typing goes on.
        focus = clicked ? *clicked : refocus_.value_or(focus);
        refocus_.reset();
    }
    FocusItem(focus);
}

void MainWindow::Size(int size_type) {
    if (size_type == ui::kSizeRestored) RefreshView(ViewPart::kAll);
}

void MainWindow::SelectMap(std::uint8_t index) {
    SwitchMap(index);
    for (ViewPart part : {ViewPart::kTitle, ViewPart::kMapList, ViewPart::kSelectorLabel,
                          ViewPart::kKeyLists, ViewPart::kCurrentKey}) {
        RefreshView(part);
    }
}

void MainWindow::SelectFromMapList(int code) {
    if (code != ui::kLbnSelChange) return;
    ui::ListBox* list = List(main_ids::kMapList);
    int selection = list->CurSel();
    if (selection == ui::kLbErr) return;
    SwitchMap(INDEXBYMAP(list->Text(selection).c_str()));
    for (ViewPart part :
         {ViewPart::kTitle, ViewPart::kSelectorLabel, ViewPart::kKeyLists, ViewPart::kCurrentKey}) {
        RefreshView(part);
    }
}

}  // namespace zelta::app
