// List box control: one column of entries, sorted or in entry order, with
// tab stops, a common row height and single selection.
//
// Notifications: kLbnSelChange when the user changes the selection and
// kLbnDblClk on a double click (both only with style::kNotify), kLbnSetFocus
// and kLbnKillFocus. Changing the selection from code notifies nothing.
#pragma once

#include <QListView>
#include <QStandardItemModel>
#include <span>

#include "platform/ui/control.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/entry_list.h"

namespace zelta::ui {

class TabStopDelegate;

class ListBox : public QListView, public Control {
    Q_OBJECT
  public:
    // style: the style bits of the template (kSorted, kNotify, kVScroll,
    // kUseTabStops, kBorder).
    ListBox(int id, StyleBits style, QWidget* parent);

    QWidget* Widget() override { return this; }
    void SetText(std::string_view text) override;
    std::string Text() const override;

    // Entry operations: see EntryList. None of them notifies.
    int Count() const { return entries_.Count(); }
    int Add(std::string_view text);
    int Insert(int index, std::string_view text);
    int Delete(int index);
    void Reset();
    std::string Text(int index) const { return entries_.Text(index); }
    int TextLength(int index) const { return entries_.TextLength(index); }
    int SetItemData(int index, std::uint32_t data) { return entries_.SetItemData(index, data); }
    std::uint32_t ItemData(int index) const { return entries_.ItemData(index); }
    // The name screen readers give entry index in place of its text, which
    // may hold tabs or nothing at all; the list shows the text as before.
    // Returns 0, or kLbErr (nothing changed) for an index that does not
    // exist. SpokenText is empty for an entry never given one, which
    // screen readers name by its text.
    int SetSpokenText(int index, std::string_view text);
    std::string SpokenText(int index) const;
    int FindPrefix(int start, std::string_view text) const {
        return entries_.FindPrefix(start, text);
    }
    int FindExact(int start, std::string_view text) const {
        return entries_.FindExact(start, text);
    }

    // LB_GETCURSEL: the selected index, or kLbErr.
    int CurSel() const;
    // LB_SETCURSEL: selects index and scrolls it into view; -1 clears the
    // selection. Returns index, or kLbErr for -1 and for an index that does
    // not exist (which also clears the selection).
    int SetCurSel(int index);
    // LB_SELECTSTRING: FindPrefix, then select what it found. kLbErr, and the
    // selection unchanged, when nothing matches.
    int SelectPrefix(int start, std::string_view text);

    // LB_GETTOPINDEX, LB_SETTOPINDEX (0 or kLbErr).
    int TopIndex() const;
    int SetTopIndex(int index);

    // LB_SETTABSTOPS: tab positions in dialog units of the list's font, each
    // from the left edge of the text. An empty list means a stop every 32
    // units. Tabs in texts move on to the next stop.
    void SetTabStops(std::span<const int> dialog_units);
    // Tab positions in pixels, as painted.
    std::vector<int> TabStopPixels() const;

    // LB_GETITEMHEIGHT and LB_SETITEMHEIGHT: the height of every row in
    // pixels. A new font resets it to the font's character height.
    int ItemHeight() const;
    void SetItemHeight(int pixels);

  protected:
    void changeEvent(QEvent* event) override;
    // An empty list marks its focus on its first row.
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void UserSelectionChanged();
    void UpdateTabStops();

    QStandardItemModel* model_;  // a child: the view uses it until its end
    EntryList entries_;
    TabStopDelegate* delegate_;
    std::vector<int> tab_units_;
    bool notify_;
    int programmatic_ = 0;  // >0 while code changes the selection
    std::string text_;
};

}  // namespace zelta::ui
