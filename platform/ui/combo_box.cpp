#include "platform/ui/combo_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QScreen>
#include <algorithm>

#include "platform/ui/ansi_text.h"
#include "platform/ui/combo_box_accessible.h"
#include "platform/ui/messages.h"
#include "platform/ui/programmatic_change.h"

namespace zelta::ui {

ComboBox::ComboBox(int id, StyleBits style, int list_height, QWidget* parent)
    : QComboBox(parent),
      Control(id),
      model_(new QStandardItemModel(this)),
      entries_(model_, (style & style::kSorted) != 0),
      list_height_(list_height) {
    static const bool accessible = (QAccessible::installFactory(ComboBoxAccessibleFactory), true);
    (void)accessible;
    setModel(model_);
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    UpdateVisibleItems();
    connect(this, &QComboBox::currentIndexChanged, this, [this] { UserIndexChanged(); });
    connect(this, &QComboBox::activated, this, [this] { UserActivated(); });
}

void ComboBox::SetText(std::string_view text) {
    const int found = FindExact(-1, text);
    if (found != kCbErr) SetCurSel(found);
}

std::string ComboBox::Text() const {
    return ToAnsi(currentText());
}

int ComboBox::Add(std::string_view text) {
    ProgrammaticChange change(programmatic_);
    const bool none = currentIndex() < 0;
    const int index = entries_.Add(text);
    // Qt selects the first entry of an empty combo box; an added entry
    // selects nothing.
    if (none) setCurrentIndex(-1);
    return index;
}

int ComboBox::Insert(int index, std::string_view text) {
    ProgrammaticChange change(programmatic_);
    const bool none = currentIndex() < 0;
    const int result = entries_.Insert(index, text);
    if (none) setCurrentIndex(-1);
    return result;
}

int ComboBox::Delete(int index) {
    ProgrammaticChange change(programmatic_);
    return entries_.Delete(index);
}

void ComboBox::Reset() {
    ProgrammaticChange change(programmatic_);
    entries_.Reset();
    setCurrentIndex(-1);
}

int ComboBox::CurSel() const {
    return currentIndex() < 0 ? kCbErr : currentIndex();
}

int ComboBox::SetCurSel(int index) {
    ProgrammaticChange change(programmatic_);
    if (index < 0 || index >= Count()) {
        setCurrentIndex(-1);
        return kCbErr;
    }
    setCurrentIndex(index);
    return index;
}

int ComboBox::SelectPrefix(int start, std::string_view text) {
    const int found = FindPrefix(start, text);
    if (found != kCbErr) SetCurSel(found);
    return found;
}

void ComboBox::showPopup() {
    Notify(kCbnDropDown);
    QComboBox::showPopup();
    FitPopup();
}

void ComboBox::FitPopup() {
    // Styles that open the list as a menu over the field (Fusion's) make it
    // as high as all its entries, up to the whole screen. The list gets the
    // template's height below the field, or above it when the screen ends.
    QWidget* popup = view()->window();
    if (popup == nullptr || popup == window()) return;
    const QRect field(mapToGlobal(QPoint(0, 0)), size());
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    const int row = std::max(1, view()->sizeHintForRow(0));
    const int frame = popup->height() - view()->viewport()->height();
    const int wanted = std::max(list_height_ - field.height(), 3 * row + frame);
    const int height = std::min(popup->height(), wanted);
    int top = field.bottom() + 1;
    if (!screen.isEmpty() && top + height > screen.bottom() + 1) top = field.top() - height;
    popup->setGeometry(popup->x(), top, popup->width(), height);
    if (popup->layout() != nullptr) popup->layout()->activate();
    if (currentIndex() >= 0) view()->scrollTo(view()->currentIndex());
}

void ComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    Notify(kCbnSetFocus);
}

void ComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    Notify(kCbnKillFocus);
}

void ComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange) UpdateVisibleItems();
}

void ComboBox::UpdateVisibleItems() {
    // The template's height is the field and its open list together.
    const int field = sizeHint().height();
    const QFontMetrics metrics(font());
    const int row = std::max(1, metrics.height() + 2);
    setMaxVisibleItems(std::max(1, (list_height_ - field) / row));
}

void ComboBox::UserIndexChanged() {
    if (programmatic_ != 0) return;
    just_notified_ = true;
    Notify(kCbnSelChange);
}

void ComboBox::UserActivated() {
    // Choosing the entry that was already selected changes no index, yet the
    // user chose it: report that too, once.
    if (!just_notified_ && programmatic_ == 0) Notify(kCbnSelChange);
    just_notified_ = false;
}

}  // namespace zelta::ui
