/*
 * Joins a Qt list view to an EntryList over one shared model: entries_ edits model_, and the view
 * paints its rows through delegate_. Operations that can alter the selection hold a
 * ProgrammaticChange on programmatic_, and UserSelectionChanged stays silent while that counter is
 * above zero, so code never triggers kLbnSelChange. Row height and tab stops both derive from the
 * font and are measured again whenever it changes.
 */
#include "platform/ui/list_box.h"

#include <QEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QPainter>

#include "platform/ui/ansi_text.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/focus_mark.h"
#include "platform/ui/messages.h"
#include "platform/ui/programmatic_change.h"
#include "platform/ui/tab_stop_delegate.h"

namespace zelta::ui {
namespace {

constexpr int kDefaultTabUnits = 32;

int FontRowHeight(const QFont& font) {
    const QFontMetrics metrics(font);
    return metrics.ascent() + metrics.descent();
}

}  // namespace

ListBox::ListBox(int id, StyleBits style, QWidget* parent)
    : QListView(parent),
      Control(id),
      model_(new QStandardItemModel(this)),
      entries_(model_, (style & style::kSorted) != 0),
      delegate_(new TabStopDelegate(this)),
      notify_((style & style::kNotify) != 0) {
    // The model must be set before selectionModel() is used below: setModel installs a new
    // selection model, and a connection to an earlier one would miss the changes.
    setModel(model_);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy((style & style::kVScroll) ? Qt::ScrollBarAsNeeded
                                                         : Qt::ScrollBarAlwaysOff);
    setFrameStyle((style & style::kBorder) ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    setLineWidth(1);
    setSpacing(0);
    setTextElideMode(Qt::ElideNone);
    // No font change event has to arrive before the first layout, so height and stops are set here
    // once.
    delegate_->SetRowHeight(FontRowHeight(font()));
    UpdateTabStops();
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UserSelectionChanged(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] {
        if (notify_) Notify(kLbnDblClk);
    });
}

void ListBox::SetText(std::string_view text) {
    text_ = text;
}

std::string ListBox::Text() const {
    return text_;
}

int ListBox::Add(std::string_view text) {
    ProgrammaticChange change(programmatic_);
    return entries_.Add(text);
}

int ListBox::Insert(int index, std::string_view text) {
    ProgrammaticChange change(programmatic_);
    return entries_.Insert(index, text);
}

int ListBox::Delete(int index) {
    // Removing the selected row changes the selection, which the guard keeps from being reported
    // as the user's doing.
    ProgrammaticChange change(programmatic_);
    return entries_.Delete(index);
}

void ListBox::Reset() {
    ProgrammaticChange change(programmatic_);
    entries_.Reset();
}

int ListBox::SetSpokenText(int index, std::string_view text) {
    // The check comes first because the model returns a null item for a row that does not exist.
    if (index < 0 || index >= Count()) return kLbErr;
    // Qt's item views name a row by this role before its display text.
    model_->item(index)->setData(FromAnsi(text), Qt::AccessibleTextRole);
    return 0;
}

std::string ListBox::SpokenText(int index) const {
    if (index < 0 || index >= Count()) return {};
    return ToAnsi(model_->item(index)->data(Qt::AccessibleTextRole).toString());
}

int ListBox::CurSel() const {
    // Reads the selection, not the current index: clearing the selection leaves the current index
    // in place, which would then pass for a selected row.
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? kLbErr : selected.first().row();
}

int ListBox::SetCurSel(int index) {
    ProgrammaticChange change(programmatic_);
    if (index < 0 || index >= Count()) {
        selectionModel()->clearSelection();
        return kLbErr;
    }
    const QModelIndex item = model_->index(index, 0);
    // Moves the current index along with the selection, so that the arrow keys go on from this
    // row.
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    scrollTo(item);
    return index;
}

int ListBox::SelectPrefix(int start, std::string_view text) {
    const int found = FindPrefix(start, text);
    if (found != kLbErr) SetCurSel(found);
    return found;
}

int ListBox::TopIndex() const {
    if (Count() == 0) return 0;
    // Layout runs late; the first row under the top edge needs it done.
    const_cast<ListBox*>(this)->executeDelayedItemsLayout();
    // A point just inside the viewport's corner; the row found there may be partly scrolled out
    // above.
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int ListBox::SetTopIndex(int index) {
    if (index < 0 || index >= Count()) return kLbErr;
    // Scrolling needs the row positions, which pending changes may have left outdated.
    executeDelayedItemsLayout();
    scrollTo(model_->index(index, 0), QAbstractItemView::PositionAtTop);
    return 0;
}

void ListBox::SetTabStops(std::span<const int> dialog_units) {
    // The units are kept, not just the pixels, so that a later font change can convert them again.
    tab_units_.assign(dialog_units.begin(), dialog_units.end());
    UpdateTabStops();
}

std::vector<int> ListBox::TabStopPixels() const {
    return delegate_->TabStops();
}

void ListBox::UpdateTabStops() {
    const BaseUnits units = MeasureBaseUnits(font());
    std::vector<int> pixels;
    if (tab_units_.empty()) {
        // Evenly spaced stops, enough for any row that fits the list.
        const int step = UnitsToPixelsX(units, kDefaultTabUnits);
        // The test of step prevents an endless loop if the conversion gives 0. A step of 56
        // pixels, for example, yields 73 stops, from 56 to 4088.
        for (int x = step; step > 0 && x < 4096; x += step) pixels.push_back(x);
    } else {
        for (int stop : tab_units_) pixels.push_back(UnitsToPixelsX(units, stop));
    }
    delegate_->SetTabStops(std::move(pixels));
    viewport()->update();
}

int ListBox::ItemHeight() const {
    return delegate_->RowHeight();
}

void ListBox::SetItemHeight(int pixels) {
    // Zero and negative heights are ignored and the present height stays.
    if (pixels <= 0) return;
    delegate_->SetRowHeight(pixels);
    scheduleDelayedItemsLayout();
}

void ListBox::changeEvent(QEvent* event) {
    // The new font is already in effect here. Any height given through SetItemHeight is replaced,
    // and the layout is redone because every row may have moved.
    if (event->type() == QEvent::FontChange) {
        delegate_->SetRowHeight(FontRowHeight(font()));
        UpdateTabStops();
        scheduleDelayedItemsLayout();
    }
    QListView::changeEvent(event);
}

void ListBox::paintEvent(QPaintEvent* event) {
    // The base class paints first so that the mark lies on top of the background.
    QListView::paintEvent(event);
    if (!hasFocus() || Count() > 0) return;
    QPainter painter(viewport());
    const int row = fontMetrics().height() + 2;
    DrawFocusMark(painter, *this, QRect(0, 0, viewport()->width(), row));
}

void ListBox::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // Focus notifications do not depend on notify_, unlike selection changes and double clicks.
    Notify(kLbnSetFocus);
}

void ListBox::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    Notify(kLbnKillFocus);
}

void ListBox::UserSelectionChanged() {
    // The signal arrives while the guarded call is still running, so the counter tells code's
    // changes from the user's.
    if (programmatic_ == 0 && notify_) Notify(kLbnSelChange);
}

}  // namespace zelta::ui
