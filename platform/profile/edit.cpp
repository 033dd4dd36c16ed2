#include "platform/profile/edit.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/profile/line_scan.h"

namespace zelta::profile {
namespace {

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The bytes [begin, end) of the file give way to text.
struct Change {
    std::size_t begin;
    std::size_t end;
    std::string text;
};

// The changes an edit makes, in file order, none overlapping; a file is
// walked line by line and never held as a list of lines.
class Changes {
  public:
    explicit Changes(std::string_view bytes) : bytes_(bytes) {}

    std::size_t OffsetOf(const ScannedLine& line) const {
        return static_cast<std::size_t>(line.raw.data() - bytes_.data());
    }
    void Drop(const ScannedLine& line) {
        std::size_t begin = OffsetOf(line);
        // Neighbouring lines go as one change: deleting a section of a
        // million lines costs one.
        if (!list_.empty() && list_.back().end == begin && list_.back().text.empty()) {
            list_.back().end = begin + line.raw.size();
            return;
        }
        list_.push_back({begin, begin + line.raw.size(), {}});
    }
    void Replace(const ScannedLine& line, std::string text) {
        std::size_t begin = OffsetOf(line);
        list_.push_back({begin, begin + line.raw.size(), std::move(text)});
    }
    void Insert(std::size_t at, std::string text) { list_.push_back({at, at, std::move(text)}); }
    // For changes made out of order: by where they start, an insertion
    // before a change that starts where it is.
    void SortInFileOrder() {
        std::stable_sort(list_.begin(), list_.end(), [](const Change& a, const Change& b) {
            return a.begin != b.begin ? a.begin < b.begin : a.end < b.end;
        });
    }

    bool empty() const { return list_.empty(); }
    // The bytes with every change made.
    std::string Apply() const {
        std::size_t size = bytes_.size();
        for (const Change& change : list_) size += change.text.size() - (change.end - change.begin);
        std::string out;
        out.reserve(size);
        std::size_t at = 0;
        for (const Change& change : list_) {
            out.append(bytes_.substr(at, change.begin - at));
            out.append(change.text);
            at = change.end;
        }
        out.append(bytes_.substr(at));
        return out;
    }

  private:
    std::string_view bytes_;
    std::vector<Change> list_;
};

// Walks the lines after the byte order mark, telling for each whether it
// belongs to a section of the name (the headers of those sections
// included) and whether to the first of them.
class SectionWalk {
  public:
    SectionWalk(std::string_view bytes, std::string_view section)
        : cursor_(bytes, bytes.size() - SkipByteOrderMark(bytes).size()), section_(section) {}

    bool Next(ScannedLine& line) {
        if (!cursor_.Next(line)) return false;
        if (line.kind == LineKind::kSection) {
            in_section_ = SameName(line.name, section_);
            in_first_ = in_section_ && spans_ == 0;
            if (in_section_) ++spans_;
        }
        return true;
    }
    bool in_section() const { return in_section_; }
    bool in_first() const { return in_first_; }
    bool found_section() const { return spans_ > 0; }

  private:
    LineCursor cursor_;
    std::string_view section_;
    bool in_section_ = false;
    bool in_first_ = false;
    int spans_ = 0;
};

// What a line needs before another can follow it: a last line may end
// without a line feed, or in a carriage return alone, which the feed
// completes.
std::string_view Completion(const ScannedLine& line, std::string_view eol) {
    if (line.ending.ends_with('\n')) return "";
    return line.ending == "\r" ? "\n" : eol;
}

bool IsKeyLine(const ScannedLine& line, std::string_view key) {
    return line.kind == LineKind::kEntry && SameName(line.name, key);
}

// The line with a new value after its "=", keeping the name as spelled there
// and the blanks after the "=". A line that already reads as that value stays
// as it is.
std::string WithValue(const ScannedLine& line, std::string_view value) {
    if (line.value == TrimBlanks(value)) return std::string(line.raw);
    std::string text(line.text.substr(0, line.value_start));
    if (!value.empty() && !IsBlank(value.front())) {
        std::string_view rest = line.text.substr(line.value_start);
        std::size_t gap = 0;
        while (gap < rest.size() && IsBlank(rest[gap])) ++gap;
        text.append(rest.substr(0, gap));
    }
    text.append(value);
    text.append(line.ending);
    return text;
}

std::string NewSection(const ScannedLine* last, std::string_view section, std::string_view key,
                       std::string_view value, std::string_view eol) {
    std::string out;
    if (last != nullptr) {
        out.append(Completion(*last, eol));
        if (last->kind != LineKind::kBlank) out.append(eol);
    }
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
    return out;
}

Changes SetValue(std::string_view bytes, std::string_view section, std::string_view key,
                 std::string_view value) {
    std::string_view eol = LineBreakOf(SkipByteOrderMark(bytes));
    Changes changes(bytes);
    SectionWalk walk(bytes, section);
    ScannedLine line;
    ScannedLine last;      // the file's last line
    ScannedLine last_key;  // of the first section: its last key, else its header
    bool any_line = false;
    bool found = false;
    while (walk.Next(line)) {
        any_line = true;
        last = line;
        if (!walk.in_section()) continue;
        if (walk.in_first() && (line.kind == LineKind::kSection || line.kind == LineKind::kEntry)) {
            last_key = line;
        }
        if (line.kind == LineKind::kSection || !IsKeyLine(line, key)) continue;
        if (!found) {
            found = true;
            changes.Replace(line, WithValue(line, value));
        } else {
            changes.Drop(line);  // a section holds each key once
        }
    }
    if (!walk.found_section()) {
        changes.Insert(bytes.size(),
                       NewSection(any_line ? &last : nullptr, section, key, value, eol));
    } else if (!found) {
        std::string text(Completion(last_key, eol));
        text.append(key).append("=").append(value).append(eol);
        changes.Insert(changes.OffsetOf(last_key) + last_key.raw.size(), std::move(text));
    }
    return changes;
}

Changes DeleteKey(std::string_view bytes, std::string_view section, std::string_view key) {
    Changes changes(bytes);
    SectionWalk walk(bytes, section);
    ScannedLine line;
    while (walk.Next(line)) {
        if (walk.in_section() && IsKeyLine(line, key)) changes.Drop(line);
    }
    return changes;
}

Changes DeleteSection(std::string_view bytes, std::string_view section) {
    Changes changes(bytes);
    SectionWalk walk(bytes, section);
    ScannedLine line;
    while (walk.Next(line)) {
        if (!walk.in_section()) continue;
        LineKind kind = line.kind;
        if (kind == LineKind::kSection || kind == LineKind::kEntry || kind == LineKind::kBlank) {
            changes.Drop(line);
        }
    }
    return changes;
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

// A line that a row of values is written to one after another, as each
// write finds the line the one before it left.
std::string WithValues(std::string text, const std::vector<std::string_view>& values) {
    for (std::string_view value : values) {
        LineCursor cursor(text);
        ScannedLine line;
        cursor.Next(line);
        text = WithValue(line, value);
    }
    return text;
}

// One key of a row of writes to one section: its name as the first write
// spells it, and every value written to it, in order.
struct KeyWrites {
    std::string_view key;
    std::vector<std::string_view> values;
    bool located = false;  // its first line in the file is found
};

// A line of the first section after which new keys may go, and the key
// whose write drops it (kKept: none does).
struct Anchor {
    ScannedLine line;
    std::size_t dropped_by;
};
constexpr std::size_t kKept = static_cast<std::size_t>(-1);

// The writes of a row of kSetValue edits to one section, made in one walk
// over the file, leaving what the same writes one by one leave: each key's
// first line takes its values in turn and its later lines go when it is
// first written; a key the section lacks goes, when it is first written,
// after what is then the last key of the first section of the name (or its
// header), and the keys added after it follow it.
Changes SetValues(std::string_view bytes, const ProfileEdit* edits, std::size_t count) {
    std::string_view section = TrimBlanks(edits[0].section);
    std::vector<KeyWrites> keys;  // in the order of their first writes
    std::unordered_map<std::string, std::size_t> by_name;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view key = TrimBlanks(edits[i].key);
        auto [it, added] = by_name.emplace(Folded(key), keys.size());
        if (added) keys.push_back({key, {}, false});
        keys[it->second].values.push_back(edits[i].value);
    }

    std::string_view eol = LineBreakOf(SkipByteOrderMark(bytes));
    Changes changes(bytes);
    SectionWalk walk(bytes, section);
    ScannedLine line;
    ScannedLine last;
    bool any_line = false;
    // The lines of the first section that can be the last key when a key is
    // added, whichever key's write adds it: a line drops out when a later
    // one outlives it, so that few remain.
    std::vector<Anchor> anchors;
    while (walk.Next(line)) {
        any_line = true;
        last = line;
        if (!walk.in_section()) continue;
        std::size_t dropped_by = kKept;
        if (line.kind == LineKind::kEntry) {
            auto it = by_name.find(Folded(line.name));
            if (it != by_name.end()) {
                KeyWrites& writes = keys[it->second];
                if (!writes.located) {
                    writes.located = true;
                    changes.Replace(line, WithValues(std::string(line.raw), writes.values));
                } else {
                    changes.Drop(line);
                    dropped_by = it->second;
                }
            }
        }
        if (walk.in_first() && (line.kind == LineKind::kSection || line.kind == LineKind::kEntry)) {
            while (!anchors.empty() && anchors.back().dropped_by <= dropped_by) anchors.pop_back();
            anchors.push_back({line, dropped_by});
        }
    }
    // A file of one line ending in a carriage return alone: the first key
    // added completes it to CRLF, the line break the next keys then take.
    std::string_view body = SkipByteOrderMark(bytes);
    std::string_view later_eol =
        body.find('\n') == std::string_view::npos && body.ends_with('\r') ? "\r\n" : eol;
    std::string added;
    std::size_t first_added = kKept;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const KeyWrites& writes = keys[k];
        if (writes.located) continue;
        std::string text(writes.key);
        text.append("=").append(writes.values.front());
        text.append(first_added == kKept ? eol : later_eol);
        if (first_added == kKept) first_added = k;
        std::vector<std::string_view> later(writes.values.begin() + 1, writes.values.end());
        added.append(WithValues(std::move(text), later));
    }
    if (!walk.found_section()) {
        std::string text;
        if (any_line) {
            text.append(Completion(last, eol));
            if (last.kind != LineKind::kBlank) text.append(eol);
        }
        text.append("[").append(section).append("]").append(eol).append(added);
        changes.Insert(bytes.size(), std::move(text));
    } else if (!added.empty()) {
        // The last line still there when the first new key is written.
        auto anchor = anchors.rbegin();
        while (anchor->dropped_by < first_added) ++anchor;
        // A line that goes later takes its completing line break with it.
        std::string text(anchor->dropped_by == kKept ? Completion(anchor->line, eol) : "");
        text.append(added);
        changes.Insert(changes.OffsetOf(anchor->line) + anchor->line.raw.size(), std::move(text));
    }
    changes.SortInFileOrder();
    return changes;
}

bool IsRowOfSets(const ProfileEdit& first, const ProfileEdit& next) {
    return first.kind == EditKind::kSetValue && next.kind == EditKind::kSetValue &&
           SameName(TrimBlanks(first.section), TrimBlanks(next.section));
}

}  // namespace

bool IsWritable(const ProfileEdit& edit) {
    std::string_view section = TrimBlanks(edit.section);
    if (edit.kind != EditKind::kSetValue) return true;
    if (section.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos) {
        return false;
    }
    std::string_view key = TrimBlanks(edit.key);
    if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos) return false;
    if (key.front() == ';' || key.front() == '#' || key.front() == '[') return false;
    return !HasLineBreak(edit.value);
}

namespace {

Changes ChangesOf(std::string_view bytes, const ProfileEdit& edit) {
    std::string_view section = TrimBlanks(edit.section);
    std::string_view key = TrimBlanks(edit.key);
    switch (edit.kind) {
        case EditKind::kSetValue:
            return SetValue(bytes, section, key, edit.value);
        case EditKind::kDeleteKey:
            return DeleteKey(bytes, section, key);
        case EditKind::kDeleteSection:
            return DeleteSection(bytes, section);
    }
    return Changes(bytes);
}

// The edits made in order, a row of kSetValue edits to one section in one
// step: the bytes after the last step that changed them, or nothing when
// none did. Each step's result replaces the one before, and release() is
// called once the bytes given are no longer needed, so that no more than
// two versions of the file are held at once.
template <typename Release>
std::optional<std::string> EditInSteps(std::string_view bytes,
                                       const std::vector<ProfileEdit>& edits, Release release) {
    std::optional<std::string> updated;
    std::string_view current = bytes;
    for (std::size_t i = 0; i < edits.size();) {
        std::size_t row = 1;
        while (i + row < edits.size() && IsRowOfSets(edits[i], edits[i + row])) ++row;
        Changes changes =
            row > 1 ? SetValues(current, &edits[i], row) : ChangesOf(current, edits[i]);
        i += row;
        if (changes.empty()) continue;
        std::string next = changes.Apply();
        if (next == current) continue;  // a value written as it was
        bool first = !updated;
        updated = std::move(next);
        current = *updated;
        if (first) release();
    }
    return updated;
}

}  // namespace

std::string ApplyEdit(std::string_view bytes, const ProfileEdit& edit) {
    return ChangesOf(bytes, edit).Apply();
}

std::string ApplyEdits(std::string_view bytes, const std::vector<ProfileEdit>& edits,
                       bool* changed) {
    std::optional<std::string> updated = EditInSteps(bytes, edits, [] {});
    *changed = updated.has_value();
    return updated ? std::move(*updated) : std::string(bytes);
}

std::optional<std::string> ApplyEditsReleasing(std::shared_ptr<const std::string>& bytes,
                                               const std::vector<ProfileEdit>& edits) {
    return EditInSteps(*bytes, edits, [&] { bytes.reset(); });
}

}  // namespace zelta::profile
