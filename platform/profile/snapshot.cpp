// A parsed file as an index into its bytes: per section header, key line and
// unparsed line one small record, and open-addressing tables (section names,
// and the first line of each key in each name of many keys). Values are read from
// the bytes when asked for; the Section and Entry objects of the interface
// are made on first use, for what is asked for only.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/profile/line_scan.h"
#include "platform/profile/profile.h"
#include "platform/profile/snapshot_builder.h"

namespace zelta::profile {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

std::string_view QueryName(const char* name) {
    return TrimBlanks(std::string_view(name));
}

// FNV-1a over the name with a to z folded, mixed so that its high bits
// spread (the tables take a slot from them).
std::uint32_t FoldedHash(std::string_view name, std::uint32_t seed) {
    std::uint32_t hash = 2166136261u ^ seed;
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    hash ^= hash >> 16;
    return hash;
}

std::uint32_t SectionHash(std::string_view name) {
    return FoldedHash(name, 0);
}

std::uint32_t KeyHash(std::string_view key) {
    return FoldedHash(key, 0x9E3779B9u);
}

// Tables of record numbers by hash, each a range of one array of slots,
// searched by linear probing from a place taken from the hash within the
// range; about 1.25 slots per record, four bytes each: a probe compares the
// record itself, which keeps the tables small beside the file.
class Slots {
  public:
    // The room a table of that many records takes.
    static std::uint64_t RoomFor(std::uint64_t records) { return records + records / 4 + 1; }

    void Size(std::uint64_t slots) { slots_.assign(slots, 0); }

    // In the table of size slots at start: the record in the first slot
    // from hash's place on for which match() holds, or kNone when an empty
    // slot comes first; with insert, that empty slot then takes record.
    template <typename Match>
    std::uint32_t Find(std::uint64_t start, std::uint64_t size, std::uint32_t hash, Match match,
                       std::uint32_t insert = kNone) {
        std::uint64_t at = (std::uint64_t{hash} * size) >> 32;
        for (;;) {
            std::uint32_t& slot = slots_[start + at];
            if (slot == 0) {
                if (insert != kNone) slot = insert + 1;
                return kNone;
            }
            if (match(slot - 1)) return slot - 1;
            if (++at == size) at = 0;
        }
    }
    template <typename Match>
    std::uint32_t Find(std::uint64_t start, std::uint64_t size, std::uint32_t hash,
                       Match match) const {
        return const_cast<Slots*>(this)->Find(start, size, hash, match);
    }
    std::uint64_t size() const { return slots_.size(); }

  private:
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(1);  // record + 1; 0: empty
};

// Offsets into the file that grow with their number, in four bytes each:
// the bits above the low 32 change once in 4 GiB and are kept apart, as the
// numbers at which they step up.
class Offsets {
  public:
    void reserve(std::size_t count) { low_.reserve(count); }
    void push_back(std::uint64_t offset) {
        while ((offset >> 32) > steps_.size()) steps_.push_back(low_.size());
        low_.push_back(static_cast<std::uint32_t>(offset));
    }
    std::uint64_t operator[](std::size_t number) const {
        auto high = static_cast<std::uint64_t>(
            std::upper_bound(steps_.begin(), steps_.end(), number) - steps_.begin());
        return high << 32 | low_[number];
    }
    std::size_t size() const { return low_.size(); }

  private:
    std::vector<std::uint32_t> low_;
    std::vector<std::size_t> steps_;  // steps_[k]: the first number at or past (k + 1) << 32
};

// Every how many entries the line number is kept: counting the lines from
// one kept costs a few lines' scan, keeping each would cost four bytes an
// entry.
constexpr std::uint32_t kLineMark = 16;

// A name's keys are found by a table only when it has more than this many
// keys or sections; fewer are searched in line order, as fast and without
// the table's room.
constexpr std::uint32_t kKeysWithoutTable = 8;

// Copies a listing (names each followed by a zero byte) and its closing zero
// as the names come, cut as the listing contract says.
class ListingCopy {
  public:
    ListingCopy(char* out, int capacity) : out_(out), room_(static_cast<std::size_t>(capacity)) {}

    // Whether more names could still be copied.
    bool Add(std::string_view name) {
        for (std::size_t i = 0; i <= name.size() && !cut_; ++i)
            Put(i < name.size() ? name[i] : '\0');
        return !cut_;
    }
    int Finish() {
        if (room_ < 2) {
            out_[0] = '\0';
            return 0;
        }
        if (cut_) {
            out_[room_ - 2] = '\0';
            out_[room_ - 1] = '\0';
            return static_cast<int>(room_ - 2);
        }
        out_[used_] = '\0';
        if (used_ == 0) out_[1] = '\0';
        return static_cast<int>(used_);
    }

  private:
    void Put(char c) {
        // The whole listing and its closing zero must fit, else it is cut.
        if (used_ + 2 > room_) {
            cut_ = true;
            return;
        }
        out_[used_++] = c;
    }
    char* out_;
    std::size_t room_;
    std::size_t used_ = 0;
    bool cut_ = false;
};

int CopyValue(std::string_view value, char* out, int capacity) {
    std::size_t kept = std::min(value.size(), static_cast<std::size_t>(capacity) - 1);
    std::memcpy(out, value.data(), kept);
    out[kept] = '\0';
    return static_cast<int>(kept);
}

// Decimal with an optional sign, saturated to the signed 16-bit range.
int ParseNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), 100000L);
    }
    long value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp(value, -32768L, 32767L));
}

}  // namespace

struct Snapshot::Index {
    // Every record a few bytes: a file of short lines has nearly as many
    // records as bytes.
    struct SectionPlace {
        std::uint32_t line;
        std::uint32_t first_entry;    // its entries run to the next section's first
        std::uint32_t next_in_group;  // kNone for the last
    };
    struct Group {
        std::uint32_t first_section;
        std::uint32_t entries;  // in all its sections
        std::uint32_t table;    // in table_starts; kNone: searched in line order
    };

    std::string_view bytes;
    std::vector<SectionPlace> sections;
    Offsets section_offsets;  // of the header lines
    // Entry n starts at entry_offsets[n]; the line of every kLineMark-th
    // entry is kept, those between are counted from it (EntryLine).
    Offsets entry_offsets;
    std::vector<std::uint32_t> line_marks;
    // Whether entry n is the first line of its key among the sections of
    // its name: what a key listing shows.
    std::vector<bool> first_of_key;
    Offsets unparsed_offsets;
    std::vector<std::uint32_t> unparsed_lines;
    std::vector<Group> groups;  // in the order their names first appear
    Slots group_slots;          // groups by name
    // Per group of many keys, a table of the first entry of each key: each
    // name's keys lie together, so that building and reading a section
    // stays in a few cache lines.
    Slots key_slots;
    std::vector<std::uint64_t> table_starts;  // in key_slots

    std::uint32_t EntryLine(std::uint32_t entry) const {
        std::uint32_t mark = entry / kLineMark;
        std::uint32_t line = line_marks[mark];
        std::uint64_t target = entry_offsets[entry];
        LineCursor cursor(bytes, static_cast<std::size_t>(entry_offsets[mark * kLineMark]));
        ScannedLine passed;
        while (cursor.offset() < target && cursor.Next(passed)) ++line;
        return line;
    }
    // Whether a search in line order would walk more sections than a name
    // of few keys has: a file may hold one name in a great many empty
    // sections.
    bool HasManySections(const Group& group) const {
        std::uint32_t count = 0;
        for (std::uint32_t s = group.first_section; s != kNone; s = sections[s].next_in_group) {
            if (++count > kKeysWithoutTable) return true;
        }
        return false;
    }
    std::uint32_t EndEntry(std::uint32_t section) const {
        return section + 1 < sections.size() ? sections[section + 1].first_entry
                                             : static_cast<std::uint32_t>(entry_offsets.size());
    }
    ScannedLine LineAt(std::uint64_t offset) const {
        LineCursor cursor(bytes, static_cast<std::size_t>(offset));
        ScannedLine line;
        cursor.Next(line);
        return line;
    }
    // What ScanLine gives as the name of entry n, found without scanning
    // the rest of its line: an entry's line holds its "=".
    std::string_view EntryName(std::uint32_t entry) const {
        std::string_view rest = bytes.substr(static_cast<std::size_t>(entry_offsets[entry]));
        std::string_view name = rest.substr(0, rest.find('='));
        std::size_t zero = name.find('\0');
        return TrimBlanks(zero == std::string_view::npos ? name : name.substr(0, zero));
    }
    std::string_view SectionName(std::uint32_t section) const {
        return LineAt(section_offsets[section]).name;
    }
    std::uint32_t FindGroup(std::string_view name, std::uint32_t hash,
                            std::uint32_t insert = kNone) {
        return group_slots.Find(
            0, group_slots.size(), hash,
            [&](std::uint32_t group) {
                return SameName(SectionName(groups[group].first_section), name);
            },
            insert);
    }
    std::uint32_t FindGroup(std::string_view name) const {
        return group_slots.Find(0, group_slots.size(), SectionHash(name), [&](std::uint32_t group) {
            return SameName(SectionName(groups[group].first_section), name);
        });
    }
    // The first entry of key in the group; with insert, a group with a
    // table takes insert as that key's first entry when it has none.
    std::uint32_t FindEntry(std::uint32_t group, std::string_view key, std::uint32_t hash,
                            std::uint32_t insert = kNone) {
        const Group& g = groups[group];
        if (g.table == kNone) return std::as_const(*this).FindEntry(group, key);
        return key_slots.Find(
            table_starts[g.table], Slots::RoomFor(g.entries), hash,
            [&](std::uint32_t entry) { return SameName(EntryName(entry), key); }, insert);
    }
    // The same for readers; with found, the entry's line as well.
    std::uint32_t FindEntry(std::uint32_t group, std::string_view key,
                            ScannedLine* found = nullptr) const {
        const Group& g = groups[group];
        std::uint32_t entry = kNone;
        if (g.table != kNone) {
            entry = key_slots.Find(
                table_starts[g.table], Slots::RoomFor(g.entries), KeyHash(key),
                [&](std::uint32_t candidate) { return SameName(EntryName(candidate), key); });
        } else {
            for (std::uint32_t s = g.first_section; s != kNone && entry == kNone;
                 s = sections[s].next_in_group) {
                for (std::uint32_t e = sections[s].first_entry; e < EndEntry(s); ++e) {
                    if (SameName(EntryName(e), key)) {
                        entry = e;
                        break;
                    }
                }
            }
        }
        if (found != nullptr && entry != kNone) *found = LineAt(entry_offsets[entry]);
        return entry;
    }

    Entry MakeEntry(std::uint32_t number) const {
        ScannedLine line = LineAt(entry_offsets[number]);
        return {std::string(line.name), std::string(line.value),
                static_cast<int>(EntryLine(number))};
    }
    Section MakeSection(std::uint32_t number) const {
        const SectionPlace& place = sections[number];
        Section section{std::string(SectionName(number)), static_cast<int>(place.line), {}};
        section.entries.reserve(EndEntry(number) - place.first_entry);
        for (std::uint32_t entry = place.first_entry; entry < EndEntry(number); ++entry) {
            section.entries.push_back(MakeEntry(entry));
        }
        return section;
    }
};

struct Snapshot::Lists {
    std::once_flag sections_once;
    std::vector<Section> sections;
    std::once_flag unparsed_once;
    std::vector<std::pair<int, std::string>> unparsed;
    std::mutex mutex;  // guards the two below
    std::unordered_map<std::uint32_t, std::unique_ptr<Section>> section_by_number;
    std::unordered_map<std::uint32_t, std::unique_ptr<Entry>> entry_by_number;
};

Snapshot::Snapshot()
    : bytes_(std::make_shared<const std::string>()),
      index_(std::make_shared<const Index>()),
      lists_(std::make_shared<Lists>()) {}

const std::vector<Section>& Snapshot::sections() const {
    std::call_once(lists_->sections_once, [this] {
        lists_->sections.reserve(index_->sections.size());
        for (std::uint32_t i = 0; i < index_->sections.size(); ++i) {
            lists_->sections.push_back(index_->MakeSection(i));
        }
    });
    return lists_->sections;
}

const std::vector<std::pair<int, std::string>>& Snapshot::unparsed() const {
    std::call_once(lists_->unparsed_once, [this] {
        lists_->unparsed.reserve(UnparsedCount());
        for (std::size_t i = 0; i < UnparsedCount(); ++i) {
            LineView line = UnparsedAt(i);
            lists_->unparsed.emplace_back(line.line, std::string(line.text));
        }
    });
    return lists_->unparsed;
}

const Section* Snapshot::FindSection(const char* name) const {
    if (name == nullptr) return nullptr;
    std::uint32_t group = index_->FindGroup(QueryName(name));
    if (group == kNone) return nullptr;
    std::uint32_t number = index_->groups[group].first_section;
    std::lock_guard<std::mutex> lock(lists_->mutex);
    auto& made = lists_->section_by_number[number];
    if (!made) made = std::make_unique<Section>(index_->MakeSection(number));
    return made.get();
}

const Entry* Snapshot::FindEntry(const char* section, const char* key) const {
    if (section == nullptr || key == nullptr) return nullptr;
    std::uint32_t group = index_->FindGroup(QueryName(section));
    if (group == kNone) return nullptr;
    std::uint32_t number = index_->FindEntry(group, QueryName(key));
    if (number == kNone) return nullptr;
    std::lock_guard<std::mutex> lock(lists_->mutex);
    auto& made = lists_->entry_by_number[number];
    if (!made) made = std::make_unique<Entry>(index_->MakeEntry(number));
    return made.get();
}

std::size_t Snapshot::SectionCount() const {
    return index_->sections.size();
}

SectionView Snapshot::SectionAt(std::size_t section) const {
    const Index::SectionPlace& place = index_->sections[section];
    auto number = static_cast<std::uint32_t>(section);
    return {index_->SectionName(number), static_cast<int>(place.line),
            index_->EndEntry(number) - place.first_entry};
}

EntryView Snapshot::EntryAt(std::size_t section, std::size_t entry) const {
    auto number = static_cast<std::uint32_t>(index_->sections[section].first_entry + entry);
    ScannedLine line = index_->LineAt(index_->entry_offsets[number]);
    return {line.name, line.value, static_cast<int>(index_->EntryLine(number)),
            index_->first_of_key[number]};
}

bool Snapshot::IsFirstOfKey(std::size_t section, std::size_t entry) const {
    return index_->first_of_key[index_->sections[section].first_entry + entry];
}

KeyPlace Snapshot::FirstLineOfKey(std::size_t section, std::size_t entry) const {
    const Index& index = *index_;
    auto number = static_cast<std::uint32_t>(index.sections[section].first_entry + entry);
    std::uint32_t group = index.FindGroup(index.SectionName(static_cast<std::uint32_t>(section)));
    std::uint32_t first = index.FindEntry(group, index.EntryName(number));
    // The section that holds it: the last one that starts at or before it.
    auto holder = std::upper_bound(
        index.sections.begin(), index.sections.end(), first,
        [](std::uint32_t e, const Index::SectionPlace& place) { return e < place.first_entry; });
    return {static_cast<int>(index.EntryLine(first)), static_cast<int>((holder - 1)->line)};
}

std::size_t Snapshot::FindSectionNumber(const char* name) const {
    if (name == nullptr) return SectionCount();
    std::uint32_t group = index_->FindGroup(QueryName(name));
    return group == kNone ? SectionCount() : index_->groups[group].first_section;
}

std::size_t Snapshot::UnparsedCount() const {
    return index_->unparsed_lines.size();
}

LineView Snapshot::UnparsedAt(std::size_t line) const {
    return {static_cast<int>(index_->unparsed_lines[line]),
            index_->LineAt(index_->unparsed_offsets[line]).text};
}

int Snapshot::ReadString(const char* section, const char* key, const char* default_value, char* out,
                         int capacity) const {
    if (out == nullptr || capacity < 1) return 0;
    const Index& index = *index_;
    ListingCopy listing(out, capacity);
    if (section == nullptr) {
        // An empty name would end the listing early; "[]" can still be read
        // by its name.
        for (const Index::Group& group : index.groups) {
            std::string_view name = index.SectionName(group.first_section);
            if (!name.empty() && !listing.Add(name)) break;
        }
        return listing.Finish();
    }
    std::uint32_t group = index.FindGroup(QueryName(section));
    if (key == nullptr) {
        if (group == kNone) return listing.Finish();
        // Keys in file order across the sections of the name, each once.
        bool room = true;
        for (std::uint32_t s = index.groups[group].first_section; s != kNone && room;
             s = index.sections[s].next_in_group) {
            for (std::uint32_t e = index.sections[s].first_entry; e < index.EndEntry(s) && room;
                 ++e) {
                if (index.first_of_key[e]) room = listing.Add(index.EntryName(e));
            }
        }
        return listing.Finish();
    }
    ScannedLine line;
    if (group != kNone && index.FindEntry(group, QueryName(key), &line) != kNone) {
        return CopyValue(line.value, out, capacity);
    }
    return CopyValue(default_value == nullptr ? "" : default_value, out, capacity);
}

int Snapshot::ReadInt(const char* section, const char* key, int default_value) const {
    if (section == nullptr || key == nullptr) return default_value;
    const Index& index = *index_;
    std::uint32_t group = index.FindGroup(QueryName(section));
    ScannedLine line;
    if (group == kNone || index.FindEntry(group, QueryName(key), &line) == kNone) {
        return default_value;
    }
    return ParseNumber(line.value);
}

std::shared_ptr<const Snapshot> SnapshotBuilder::Build(std::string_view bytes, bool exists) {
    return Build(std::make_shared<const std::string>(bytes), exists);
}

std::shared_ptr<const Snapshot> SnapshotBuilder::Build(std::shared_ptr<const std::string> bytes,
                                                       bool exists) {
    using Index = Snapshot::Index;
    auto index = std::make_shared<Index>();
    index->bytes = *bytes;
    std::string_view body = SkipByteOrderMark(*bytes);
    std::size_t start = bytes->size() - body.size();

    // Counted first, so that every list is made at its final size: growing
    // them would cost more memory than they hold.
    std::size_t sections = 0;
    std::size_t entries = 0;
    std::size_t unparsed = 0;
    {
        LineCursor cursor(*bytes, start);
        ScannedLine line;
        while (cursor.Next(line)) {
            if (line.kind == LineKind::kSection) ++sections;
            if (line.kind == LineKind::kEntry && sections > 0) ++entries;
            if (line.kind == LineKind::kOther || (line.kind == LineKind::kEntry && sections == 0)) {
                ++unparsed;
            }
        }
    }
    index->sections.reserve(sections);
    index->section_offsets.reserve(sections);
    index->entry_offsets.reserve(entries);
    index->line_marks.reserve(entries / kLineMark + 1);
    index->unparsed_offsets.reserve(unparsed);
    index->unparsed_lines.reserve(unparsed);
    index->group_slots.Size(Slots::RoomFor(sections));
    std::vector<std::uint32_t> last_of_group;  // while building only

    LineCursor cursor(*bytes, start);
    ScannedLine line;
    std::uint32_t number = 0;
    std::uint32_t group = kNone;  // of the section being read
    for (std::size_t offset = start; cursor.Next(line); offset = cursor.offset()) {
        ++number;
        switch (line.kind) {
            case LineKind::kSection: {
                auto section = static_cast<std::uint32_t>(index->sections.size());
                auto first = static_cast<std::uint32_t>(index->entry_offsets.size());
                index->sections.push_back({number, first, kNone});
                index->section_offsets.push_back(offset);
                auto fresh = static_cast<std::uint32_t>(index->groups.size());
                group = index->FindGroup(line.name, SectionHash(line.name), fresh);
                if (group == kNone) {
                    group = fresh;
                    index->groups.push_back({section, 0, kNone});
                    last_of_group.push_back(section);
                } else {
                    index->sections[last_of_group[group]].next_in_group = section;
                    last_of_group[group] = section;
                }
                break;
            }
            case LineKind::kEntry:
                if (group == kNone) {
                    index->unparsed_offsets.push_back(offset);
                    index->unparsed_lines.push_back(number);
                    break;
                }
                index->entry_offsets.push_back(offset);
                if (index->entry_offsets.size() % kLineMark == 1) {
                    index->line_marks.push_back(number);
                }
                ++index->groups[group].entries;
                break;
            case LineKind::kOther:
                index->unparsed_offsets.push_back(offset);
                index->unparsed_lines.push_back(number);
                break;
            case LineKind::kBlank:
            case LineKind::kComment:
                break;
        }
    }

    // The key tables, name by name: the first line of each key wins.
    std::uint64_t slots = 0;
    for (Index::Group& g : index->groups) {
        if (g.entries <= kKeysWithoutTable && !index->HasManySections(g)) continue;
        g.table = static_cast<std::uint32_t>(index->table_starts.size());
        index->table_starts.push_back(slots);
        slots += Slots::RoomFor(g.entries);
    }
    index->key_slots.Size(slots);
    index->first_of_key.assign(index->entry_offsets.size(), false);
    for (std::uint32_t g = 0; g < index->groups.size(); ++g) {
        bool tabled = index->groups[g].table != kNone;
        for (std::uint32_t s = index->groups[g].first_section; s != kNone;
             s = index->sections[s].next_in_group) {
            for (std::uint32_t e = index->sections[s].first_entry; e < index->EndEntry(s); ++e) {
                std::string_view name = index->EntryName(e);
                index->first_of_key[e] = tabled
                                             ? index->FindEntry(g, name, KeyHash(name), e) == kNone
                                             : std::as_const(*index).FindEntry(g, name) == e;
            }
        }
    }

    auto snapshot = std::make_shared<Snapshot>();
    snapshot->exists_ = exists;
    snapshot->bytes_ = std::move(bytes);
    snapshot->index_ = std::move(index);
    return snapshot;
}

std::shared_ptr<const Snapshot> MissingFileSnapshot() {
    static const std::shared_ptr<const Snapshot> missing = SnapshotBuilder::Build("", false);
    return missing;
}

}  // namespace zelta::profile
