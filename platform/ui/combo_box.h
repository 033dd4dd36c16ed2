// Drop-down list combo box: a closed field showing the selected entry and a
// list that opens below it; no typing.
//
// Notifications: kCbnSelChange when the user changes the selection (with the
// mouse in the open list or with the arrow keys), kCbnDropDown, kCbnSetFocus
// and kCbnKillFocus. Changing the selection from code notifies nothing.
#pragma once

#include <QComboBox>
#include <QStandardItemModel>

#include "platform/ui/control.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/entry_list.h"

namespace zelta::ui {

class ComboBox : public QComboBox, public Control {
    Q_OBJECT
  public:
    // style: kSorted, kVScroll. list_height: pixels of the whole control with
    // its list open, as the template gives it; the closed field's height
    // follows the font.
    ComboBox(int id, StyleBits style, int list_height, QWidget* parent);

    QWidget* Widget() override { return this; }
    // The selected entry's text; SetText selects the entry equal to text.
    void SetText(std::string_view text) override;
    std::string Text() const override;

    // Entry operations (CB_ADDSTRING, ...): see EntryList; results kCbErr.
    // None of them notifies.
    int Count() const { return entries_.Count(); }
    int Add(std::string_view text);
    int Insert(int index, std::string_view text);
    int Delete(int index);
    void Reset();
    std::string Text(int index) const { return entries_.Text(index); }
    int TextLength(int index) const { return entries_.TextLength(index); }
    int SetItemData(int index, std::uint32_t data) { return entries_.SetItemData(index, data); }
    std::uint32_t ItemData(int index) const { return entries_.ItemData(index); }
    int FindPrefix(int start, std::string_view text) const {
        return entries_.FindPrefix(start, text);
    }
    int FindExact(int start, std::string_view text) const {
        return entries_.FindExact(start, text);
    }

    // CB_GETCURSEL, CB_SETCURSEL, CB_SELECTSTRING: as for ListBox.
    int CurSel() const;
    int SetCurSel(int index);
    int SelectPrefix(int start, std::string_view text);

    // Opens the list, as high as the template says (less when the screen
    // has no room), below the field or else above it. Notifies kCbnDropDown.
    void showPopup() override;

  protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void UpdateVisibleItems();
    void FitPopup();
    void UserIndexChanged();
    void UserActivated();

    QStandardItemModel* model_;  // a child: the combo box uses it until its end
    EntryList entries_;
    int list_height_;
    int programmatic_ = 0;  // >0 while code changes the entries or selection
    bool just_notified_ = false;
};

}  // namespace zelta::ui
