#include "editor/main_window/key_list_link.h"

#include <QScrollBar>

#include "platform/ui/list_box.h"

namespace zelta::app {

KeyListLink::KeyListLink(ui::ListBox& keys, ui::ListBox& texts)
    : QObject(&keys), keys_(keys), texts_(texts) {
    QScrollBar* key_bar = keys_.verticalScrollBar();
    QScrollBar* text_bar = texts_.verticalScrollBar();
    connect(key_bar, &QScrollBar::valueChanged, this, [this] { Follow(keys_, texts_); });
    connect(text_bar, &QScrollBar::valueChanged, this, [this] { Follow(texts_, keys_); });
    // A refill lays the lists out again one after the other; the key list,
    // which is filled first, leads then.
    connect(key_bar, &QScrollBar::rangeChanged, this, [this] { Follow(keys_, texts_); });
    connect(text_bar, &QScrollBar::rangeChanged, this, [this] { Follow(keys_, texts_); });
}

void KeyListLink::Follow(ui::ListBox& leader, ui::ListBox& follower) {
    if (following_) return;
    following_ = true;
    follower.verticalScrollBar()->setValue(leader.verticalScrollBar()->value());
    following_ = false;
}

}  // namespace zelta::app
