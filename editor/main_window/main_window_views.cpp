// The views of the main window: title, map list, selector label, key lists.
#include <QLabel>
#include <cstring>
#include <string>

#include "config/find_map_selector.h"
#include "editor/keys/key_names.h"
#include "editor/main_window/main_window.h"
#include "editor/views/current_rule.h"
#include "editor/views/key_list_entries.h"
#include "editor/views/map_list.h"
#include "hooklib/core/schema.h"
#include "platform/ui/ansi_text.h"
#include "platform/ui/list_box.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

constexpr const char* kNotAssigned = "<not assigned>";
constexpr QLatin1StringView kProductName("Mirla");
constexpr int kKeyListTabStops[] = {40, 70};

// What an empty key list says: how to make a first map, or a first key.
constexpr const char* kNoMapsHint = "No maps yet: Maptool, New Map makes the first one.";
constexpr const char* kNoCurrentMapHint = "No map is current: pick one in the Maps list.";
constexpr const char* kNoKeysHint =
    "No keys yet: press a key in the Key field, type its text, then Add.";
constexpr int kHintMargin = 4;

}  // namespace

void MainWindow::RefreshView(ViewPart part) {
    SyncTextEncoding();
    switch (part) {
        case ViewPart::kAll:
            RefreshTitle();
            if (Minimized()) return;
            RefreshMapList();
            RefreshSelectorLabel();
            RefreshKeyLists();
            RefreshView(ViewPart::kCurrentKey);
            return;
        case ViewPart::kTitle:
            RefreshTitle();
            return;
        case ViewPart::kMapList:
            RefreshMapList();
            return;
        case ViewPart::kSelectorLabel:
            RefreshSelectorLabel();
            return;
        case ViewPart::kKeyLists:
            RefreshKeyLists();
            return;
        case ViewPart::kCurrentKey:
            RefreshCurrentKey();
            return;
    }
}

// The title shows only the map, and the rule that gave it; screen readers,
// which name the window by its title, also hear whose window it is.
void MainWindow::RefreshTitle() {
    std::uint8_t selected = GETSELECTED();
    SetCaption(WithCurrentRule(selected > 0 ? MAPBYINDEX(selected) : settings_.title_when_off));
    const QString caption = windowTitle();
    setAccessibleName(caption.compare(kProductName, Qt::CaseInsensitive) == 0
                          ? caption
                          : caption + QStringLiteral(" - ") + kProductName);
    emit CurrentMapShown();
}

// The current map's own entry is selected, also when another map's name
// begins with its name and stands before it; the prefix search, which would
// select that other map, only serves when no entry has the name itself.
void MainWindow::RefreshMapList() {
    ui::ListBox& list = *List(main_ids::kMapList);
    FillMapList(list, true);
    const char* current = MAPBYINDEX(GETSELECTED());
    int exact = list.FindExact(-1, current);
    if (exact != ui::kLbErr) {
        list.SetCurSel(exact);
    } else {
        list.SelectPrefix(0, current);
    }
    // The entry's text stays the map's name, which choosing it reads back.
    if (const std::string rule = CurrentRule(); !rule.empty() && list.CurSel() != ui::kLbErr) {
        list.SetSpokenText(list.CurSel(), list.Text(list.CurSel()) + ", by the rule " + rule);
    }
}

void MainWindow::RefreshSelectorLabel() {
    char key_code[config::kKeyCodeCapacity];
    config::FindMapSelector(key_code, sizeof key_code, GETSELECTED(), config_path_.c_str());
    std::string shown =
        key_code[0] == '\0' ? std::string() : ui::ToolkitText(KeyCodeDisplay(key_code));
    // A hand-edited key that is no key code selects nothing.
    SetItemText(main_ids::kSelectorLabel, shown.empty() ? kNotAssigned : shown);
}

void MainWindow::RefreshKeyLists() {
    List(main_ids::kKeyList)->Reset();
    List(main_ids::kTextList)->Reset();
    List(main_ids::kKeyList)->SetTabStops(kKeyListTabStops);
    FillKeyLists(config::kSectionSelectors, true);
    if (std::uint8_t selected = GETSELECTED(); selected > 0) {
        FillKeyLists(MAPBYINDEX(selected), false);
    }
    ShowKeyListHint();
}

// Drawn over the list itself, not as an entry: every entry of the key list
// is a key, and row i of both lists describes one key.
void MainWindow::ShowKeyListHint() {
    ui::ListBox* keys = List(main_ids::kKeyList);
    if (keys->Count() > 0) {
        if (key_list_hint_ != nullptr) key_list_hint_->hide();
        return;
    }
    if (key_list_hint_ == nullptr) {
        key_list_hint_ = new QLabel(keys);
        key_list_hint_->setWordWrap(true);
        key_list_hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        key_list_hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    key_list_hint_->setText(GETLOADEDMAPS() == 0 ? kNoMapsHint
                            : GETSELECTED() == 0 ? kNoCurrentMapHint
                                                 : kNoKeysHint);
    key_list_hint_->setGeometry(
        keys->rect().adjusted(kHintMargin, kHintMargin, -kHintMargin, -kHintMargin));
    key_list_hint_->show();
}

// The key list is sorted; the text list takes each text at the index where
// the key list placed its key, so that row i of both describes one key.
void MainWindow::FillKeyLists(const char* section, bool selectors) {
    ui::ListBox* keys = List(main_ids::kKeyList);
    ui::ListBox* texts = List(main_ids::kTextList);
    for (const KeyListEntry& entry : ReadKeyListEntries(config_path_.c_str(), section, selectors)) {
        int index = keys->Add(entry.key_text);
        texts->Insert(index, entry.text);
        keys->SetItemData(index, entry.item_data);
        keys->SetSpokenText(index, entry.spoken);
        texts->SetSpokenText(index, entry.spoken);
    }
}

}  // namespace zelta::app
