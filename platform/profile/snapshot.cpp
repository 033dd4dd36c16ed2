#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/profile/line_scan.h"
#include "platform/profile/profile.h"
#include "platform/profile/snapshot_builder.h"

namespace zelta::profile {
namespace {

std::string_view QueryName(const char* name) {
    return TrimBlanks(std::string_view(name));
}

// Copies a listing (names each followed by a zero byte) and its closing zero,
// cut as the listing contract says.
int CopyListing(std::string_view list, char* out, int capacity) {
    std::size_t room = static_cast<std::size_t>(capacity);
    if (room < 2) {
        out[0] = '\0';
        return 0;
    }
    if (list.size() + 1 <= room) {
        std::memcpy(out, list.data(), list.size());
        out[list.size()] = '\0';
        if (list.empty()) out[1] = '\0';
        return static_cast<int>(list.size());
    }
    std::size_t kept = room - 2;
    std::memcpy(out, list.data(), kept);
    out[kept] = '\0';
    out[kept + 1] = '\0';
    return static_cast<int>(kept);
}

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

std::vector<std::size_t> EntriesPerSection(const std::vector<ScannedLine>& lines) {
    std::vector<std::size_t> counts;
    for (const ScannedLine& line : lines) {
        if (line.kind == LineKind::kSection) counts.push_back(0);
        if (line.kind == LineKind::kEntry && !counts.empty()) ++counts.back();
    }
    return counts;
}

void AppendListed(std::string& list, std::string_view name) {
    list.append(name);
    list.push_back('\0');
}

}  // namespace

std::size_t Snapshot::FoldedHash::operator()(std::string_view name) const {
    std::size_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

bool Snapshot::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    return SameName(a, b);
}

const Snapshot::NamedSections* Snapshot::Named(const char* name) const {
    if (name == nullptr) return nullptr;
    auto it = named_by_name_.find(QueryName(name));
    return it == named_by_name_.end() ? nullptr : &named_[it->second];
}

const Section* Snapshot::FindSection(const char* name) const {
    const NamedSections* named = Named(name);
    return named == nullptr ? nullptr : &sections_[named->first];
}

const Entry* Snapshot::FindEntry(const char* section, const char* key) const {
    const NamedSections* named = Named(section);
    if (named == nullptr || key == nullptr) return nullptr;
    auto it = named->entries.find(QueryName(key));
    if (it == named->entries.end()) return nullptr;
    return &sections_[it->second.section].entries[it->second.entry];
}

int Snapshot::ReadString(const char* section, const char* key, const char* default_value, char* out,
                         int capacity) const {
    if (out == nullptr || capacity < 1) return 0;
    if (section == nullptr) return CopyListing(section_list_, out, capacity);
    if (key == nullptr) {
        const NamedSections* named = Named(section);
        return named == nullptr ? CopyListing("", out, capacity)
                                : CopyListing(named->key_list, out, capacity);
    }
    const Entry* entry = FindEntry(section, key);
    if (entry != nullptr) return CopyValue(entry->value, out, capacity);
    return CopyValue(default_value == nullptr ? "" : default_value, out, capacity);
}

int Snapshot::ReadInt(const char* section, const char* key, int default_value) const {
    const Entry* entry = FindEntry(section, key);
    if (entry == nullptr) return default_value;
    return ParseNumber(entry->value);
}

std::shared_ptr<const Snapshot> SnapshotBuilder::Build(std::string_view bytes, bool exists) {
    auto snapshot = std::make_shared<Snapshot>();
    Snapshot& s = *snapshot;
    s.exists_ = exists;
    std::vector<ScannedLine> lines = ScanLines(SkipByteOrderMark(bytes));
    // Sized up front: growing them entry by entry costs more than the parse.
    std::vector<std::size_t> entry_counts = EntriesPerSection(lines);
    s.sections_.reserve(entry_counts.size());
    Snapshot::NamedSections* named = nullptr;  // of the section being read
    int number = 0;
    for (const ScannedLine& line : lines) {
        ++number;
        switch (line.kind) {
            case LineKind::kSection: {
                std::size_t index = s.sections_.size();
                s.sections_.push_back({std::string(line.name), number, {}});
                s.sections_.back().entries.reserve(entry_counts[index]);
                auto [it, added] = s.named_by_name_.emplace(line.name, s.named_.size());
                if (added) {
                    s.named_.push_back({index, {}, {}});
                    // An empty name would end the listing early; "[]" can
                    // still be read by its name.
                    if (!line.name.empty()) AppendListed(s.section_list_, line.name);
                }
                named = &s.named_[it->second];
                named->entries.reserve(named->entries.size() + entry_counts[index]);
                break;
            }
            case LineKind::kEntry: {
                if (named == nullptr) {
                    s.unparsed_.emplace_back(number, std::string(line.text));
                    break;
                }
                Section& section = s.sections_.back();
                Snapshot::EntryPlace place{s.sections_.size() - 1, section.entries.size()};
                section.entries.push_back(
                    {std::string(line.name), std::string(line.value), number});
                if (named->entries.emplace(line.name, place).second) {
                    AppendListed(named->key_list, line.name);
                }
                break;
            }
            case LineKind::kOther:
                s.unparsed_.emplace_back(number, std::string(line.text));
                break;
            case LineKind::kBlank:
            case LineKind::kComment:
                break;
        }
    }
    return snapshot;
}

std::shared_ptr<const Snapshot> MissingFileSnapshot() {
    static const std::shared_ptr<const Snapshot> missing = SnapshotBuilder::Build("", false);
    return missing;
}

}  // namespace zelta::profile
