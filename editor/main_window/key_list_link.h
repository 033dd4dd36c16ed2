// The main window's two key lists as one table: list 103 names the keys,
// list 105 shows their texts at the same rows, side by side.
#pragma once

#include <QObject>

namespace zelta::ui {
class ListBox;
}

namespace zelta::app {

// Keeps two lists of equal row count and row height scrolled alike: whatever
// scrolls one of them (the mouse wheel, the arrow and page keys, a refill,
// code) scrolls the other to the same row. Selections are the caller's, who
// mirrors them on the lists' selection notifications.
class KeyListLink : public QObject {
    Q_OBJECT

  public:
    // REQUIRES: both lists outlive the link.
    KeyListLink(ui::ListBox& keys, ui::ListBox& texts);

  private:
    void Follow(ui::ListBox& leader, ui::ListBox& follower);

    ui::ListBox& keys_;
    ui::ListBox& texts_;
    bool following_ = false;  // inside Follow: the follower's own change is ours
};

}  // namespace zelta::app
