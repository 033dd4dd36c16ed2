/*
 * Keeps a list's entries as items of a Qt model, each with its text and a 32-bit number under a
 * private role. Add places an entry by sort order when sorting is on, while Insert uses the index
 * it is given. Changes and lookups by index check the range first and answer a bad one with an
 * error value or empty text.
 */
#include "platform/ui/entry_list.h"

#include "platform/ui/ansi_text.h"
#include "platform/ui/messages.h"

namespace zelta::ui {
namespace {

constexpr int kDataRole = Qt::UserRole + 1;

QStandardItem* NewItem(std::string_view text) {
    auto* item = new QStandardItem(FromAnsi(text));
    item->setEditable(false);
    item->setData(QVariant::fromValue<quint32>(0), kDataRole);
    return item;
}

}  // namespace

int EntryList::Count() const {
    return model_->rowCount();
}

int EntryList::Compare(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}

// REQUIRES: the entries already stand in Compare order, which the binary search relies on.
int EntryList::SortedPosition(const QString& text) const {
    // The first entry that compares above text: equal entries keep the order
    // in which they came.
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        // Going right on equality puts a new entry after its equals: "b" into a, B, c moves low to
        // 2, then high to 2, and lands between B and c.
        if (Compare(model_->item(middle)->text(), text) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int EntryList::Add(std::string_view text) {
    QStandardItem* item = NewItem(text);
    const int index = sorted_ ? SortedPosition(item->text()) : Count();
    // The model takes ownership of the item, so nothing here deletes it.
    model_->insertRow(index, item);
    return index;
}

int EntryList::Insert(int index, std::string_view text) {
    // -1 appends, even in a sorted list.
    if (index == -1) index = Count();
    if (index < 0 || index > Count()) return kLbErr;
    model_->insertRow(index, NewItem(text));
    return index;
}

int EntryList::Delete(int index) {
    if (index < 0 || index >= Count()) return kLbErr;
    model_->removeRow(index);
    // Returns how many entries are left, not the index removed.
    return Count();
}

void EntryList::Reset() {
    model_->removeRows(0, Count());
}

std::string EntryList::Text(int index) const {
    if (index < 0 || index >= Count()) return {};
    return ToAnsi(model_->item(index)->text());
}

int EntryList::TextLength(int index) const {
    if (index < 0 || index >= Count()) return kLbErr;
    // Counts UTF-16 units of the stored text, not the bytes that Text() returns.
    return static_cast<int>(model_->item(index)->text().size());
}

int EntryList::SetItemData(int index, std::uint32_t data) {
    if (index < 0 || index >= Count()) return kLbErr;
    model_->item(index)->setData(QVariant::fromValue<quint32>(data), kDataRole);
    return 0;
}

std::uint32_t EntryList::ItemData(int index) const {
    if (index < 0 || index >= Count()) return kNoItemData;
    return model_->item(index)->data(kDataRole).value<quint32>();
}

template <class Match>
int EntryList::Find(int start, Match match) const {
    const int count = Count();
    // Any start outside the list becomes -1, so the search begins at entry 0.
    if (start < 0 || start >= count) start = -1;
    for (int step = 1; step <= count; ++step) {
        // Wraps round and tries start itself last: with 3 entries and start 1 the order is 2, 0,
        // 1. An empty list never gets here, so count is not zero in the remainder.
        const int index = (start + step) % count;
        if (match(model_->item(index)->text())) return index;
    }
    return kLbErr;
}

int EntryList::FindPrefix(int start, std::string_view text) const {
    const QString prefix = FromAnsi(text);
    return Find(
        start, [&](const QString& entry) { return entry.startsWith(prefix, Qt::CaseInsensitive); });
}

int EntryList::FindExact(int start, std::string_view text) const {
    const QString wanted = FromAnsi(text);
    return Find(start, [&](const QString& entry) { return Compare(entry, wanted) == 0; });
}

}  // namespace zelta::ui
