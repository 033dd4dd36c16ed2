// The parts of the main window that a command may leave out of date; the
// window redraws each part a command names (MainWindow::RefreshView).
#pragma once

namespace zelta::app {

enum class ViewPart {
    kAll = 0,  // everything; only the title while minimized
    kTitle = 1,
    kMapList = 2,
    kSelectorLabel = 3,
    kKeyLists = 4,
    kCurrentKey = 5,
};

}  // namespace zelta::app
