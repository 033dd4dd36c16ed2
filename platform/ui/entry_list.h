// The entries of a list box or combo box: texts with 32-bit item data, kept
// in entry order or sorted, with the searches the list controls offer.
#pragma once

#include <QStandardItemModel>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelta::ui {

class EntryList {
  public:
    // The model holds the entries; it is owned by the control.
    EntryList(QStandardItemModel* model, bool sorted) : model_(model), sorted_(sorted) {}

    bool Sorted() const { return sorted_; }
    int Count() const;

    // LB_ADDSTRING: a sorted list places the entry after every entry that
    // compares below or equal to it (letter case ignored); an unsorted list
    // appends it. Returns the index where it was placed.
    int Add(std::string_view text);
    // LB_INSERTSTRING: at index, -1 appends; no sorting. Returns the index,
    // or kLbErr when index is above Count().
    int Insert(int index, std::string_view text);
    // LB_DELETESTRING: returns the number of entries left, or kLbErr.
    int Delete(int index);
    // LB_RESETCONTENT.
    void Reset();

    // LB_GETTEXT: the entry's text; empty for an index that does not exist.
    std::string Text(int index) const;
    // LB_GETTEXTLEN: length in bytes, or kLbErr.
    int TextLength(int index) const;
    // LB_SETITEMDATA: 0, or kLbErr for an index that does not exist.
    int SetItemData(int index, std::uint32_t data);
    // LB_GETITEMDATA: 0 for an entry never given data; kNoItemData for an
    // index that does not exist.
    std::uint32_t ItemData(int index) const;

    // LB_FINDSTRING: the first entry after start whose text begins with text,
    // letter case ignored, going on from the first entry after the last one
    // and ending with start itself. start -1 (or any index that does not
    // exist) searches from the first entry. kLbErr when none matches.
    int FindPrefix(int start, std::string_view text) const;
    // LB_FINDSTRINGEXACT: the same walk, for a text equal to text.
    int FindExact(int start, std::string_view text) const;

    // The entries' order: case-insensitive comparison.
    static int Compare(const QString& a, const QString& b);

  private:
    int SortedPosition(const QString& text) const;
    template <class Match>
    int Find(int start, Match match) const;

    QStandardItemModel* model_;
    bool sorted_;
};

}  // namespace zelta::ui
