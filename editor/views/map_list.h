// The list of maps as the main window and the map tool show it.
#pragma once

namespace zelta::ui {
class ListBox;
}

namespace zelta::app {

// Fills list with the loaded maps, those beginning with "+" (dead-key maps)
// last, after "<off>" when with_off is set.
void FillMapList(ui::ListBox& list, bool with_off);

}  // namespace zelta::app
