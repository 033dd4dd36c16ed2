#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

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
int CopyListing(const std::string& list, char* out, int capacity) {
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

const Section* Snapshot::FindSection(const char* name) const {
    if (name == nullptr) return nullptr;
    auto it = section_by_name_.find(QueryName(name));
    return it == section_by_name_.end() ? nullptr : &sections_[it->second];
}

const Entry* Snapshot::FindEntry(const char* section, const char* key) const {
    const Section* found = FindSection(section);
    if (found == nullptr || key == nullptr) return nullptr;
    const auto& index = entry_by_key_[static_cast<std::size_t>(found - sections_.data())];
    auto it = index.find(QueryName(key));
    return it == index.end() ? nullptr : &found->entries[it->second];
}

int Snapshot::ReadString(const char* section, const char* key, const char* default_value, char* out,
                         int capacity) const {
    if (out == nullptr || capacity < 1) return 0;
    if (section == nullptr) return CopyListing(section_list_, out, capacity);
    if (key == nullptr) {
        const Section* found = FindSection(section);
        static const std::string kNone;
        const std::string& list =
            found == nullptr ? kNone
                             : key_lists_[static_cast<std::size_t>(found - sections_.data())];
        return CopyListing(list, out, capacity);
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
    snapshot->exists_ = exists;
    int number = 0;
    for (const ScannedLine& line : ScanLines(SkipByteOrderMark(bytes))) {
        ++number;
        switch (line.kind) {
            case LineKind::kSection: {
                std::size_t index = snapshot->sections_.size();
                snapshot->sections_.push_back({std::string(line.name), number, {}});
                snapshot->entry_by_key_.emplace_back();
                snapshot->key_lists_.emplace_back();
                if (snapshot->section_by_name_.emplace(line.name, index).second) {
                    AppendListed(snapshot->section_list_, line.name);
                }
                break;
            }
            case LineKind::kEntry: {
                if (snapshot->sections_.empty()) {
                    snapshot->unparsed_.emplace_back(number, std::string(line.text));
                    break;
                }
                Section& section = snapshot->sections_.back();
                std::size_t index = section.entries.size();
                section.entries.push_back(
                    {std::string(line.name), std::string(line.value), number});
                if (snapshot->entry_by_key_.back().emplace(line.name, index).second) {
                    AppendListed(snapshot->key_lists_.back(), line.name);
                }
                break;
            }
            case LineKind::kOther:
                snapshot->unparsed_.emplace_back(number, std::string(line.text));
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
