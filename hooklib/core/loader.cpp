#include "hooklib/core/loader.h"

#include <cstring>
#include <new>

#include "hooklib/core/key_rules.h"
#include "hooklib/core/keycodes.h"

namespace zelta {

namespace {

using config::kSectionMaps;
using config::kSectionSelectors;

void Tell(LoadObserver* observer, LoadIssue issue, const char* section, const char* key,
          int position = -1) {
    if (observer != nullptr) observer->Note(LoadNote{issue, section, key, position});
}

char* CopyName(const char* name) {
    std::size_t length = std::strlen(name);
    char* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) std::memcpy(copy, name, length + 1);
    return copy;
}

// True when a listing of result bytes filled a buffer of capacity: its last
// name was cut.
bool ListingCut(int result, int capacity) {
    return result >= capacity - 2;
}

// The last name of a listing, and its position in it from 0.
struct ListedName {
    const char* name;
    int position;
};
ListedName LastName(const char* list, int result) {
    ListedName last{list, 0};
    int position = 0;
    for (const char* p = list; p < list + result && *p != '\0'; p += std::strlen(p) + 1) {
        last = {p, position++};
    }
    return last;
}

// A listing cut by its buffer: the observer hears the cut name with its
// position, so that it can find the name as written.
void TellCut(LoadObserver* observer, LoadIssue issue, const char* section, const char* list,
             int result) {
    ListedName cut = LastName(list, result);
    Tell(observer, issue, section, cut.name, cut.position);
}

// The map being built: bytes 1 ... with room for kMapCapacity bytes.
class MapBuilder {
  public:
    MapBuilder() { bytes_[0] = kEntryEnd; }

    // False when the entry with its end byte and the terminator does not fit.
    bool Add(std::uint8_t scan, std::uint8_t modifier_index, const char* text) {
        std::size_t length = std::strlen(text);
        if (used_ + 3 + length + 1 > kMapCapacity) return false;
        bytes_[used_++] = static_cast<std::uint8_t>(scan + 1);
        bytes_[used_++] = static_cast<std::uint8_t>(modifier_index + 8);
        std::memcpy(bytes_ + used_, text, length);
        used_ += length;
        bytes_[used_++] = kEntryEnd;
        return true;
    }

    MapString* Finish(bool section_empty) {
        // A section without keys gives the empty map string 1, 1, 1.
        if (section_empty) return MakeMapString(kEmptyMap, 3);
        return MakeMapString(bytes_, used_);
    }

  private:
    static constexpr std::uint8_t kEmptyMap[3] = {kEntryEnd, kEntryEnd, kEntryEnd};
    std::uint8_t bytes_[kMapCapacity];
    std::size_t used_ = 1;
};

// Reads one key's value as replacement text.
void ReadText(const ConfigReader& file, const char* section, const char* key, int position,
              char (&text)[kValueCapacity], LoadObserver* observer) {
    int read = file.ReadString(section, key, "", text, kValueCapacity);
    if (observer != nullptr && read == kValueCapacity - 1) {
        if (file.ValueLength(section, key) > static_cast<std::size_t>(read)) {
            Tell(observer, LoadIssue::kValueCut, section, key, position);
        }
    }
    bool ended_early = false;
    UnescapeText(text, &ended_early);
    // A byte 1 would end the entry; the text ends there, as it would when typed.
    if (char* one = std::strchr(text, kEntryEnd)) {
        *one = '\0';
        ended_early = true;
    }
    if (ended_early) Tell(observer, LoadIssue::kTextCutAtByte, section, key, position);
}

}  // namespace

void LoadAMap(MapTable& table, unsigned slot, const ConfigReader& file, LoadObserver* observer) {
    const char* section = slot == 0 ? kSectionSelectors : table.names[slot];
    char keys[kKeyListCapacity + 1];
    int listed = file.ReadString(section, nullptr, "", keys, kKeyListCapacity);
    if (listed > 0 && ListingCut(listed, kKeyListCapacity)) {
        TellCut(observer, LoadIssue::kKeyListCut, section, keys, listed);
    }
    MapBuilder builder;
    bool full = false;
    bool seen[256][8] = {};
    int position = -1;
    for (const char* key = keys; listed > 0 && key < keys + listed && *key != '\0';
         key += std::strlen(key) + 1) {
        ++position;
        char text[kValueCapacity];
        ReadText(file, section, key, position, text, observer);
        std::uint8_t scan = 0;
        std::uint8_t modifiers = 0;
        if (DecodeKey(key, &scan, &modifiers) != 0) {
            Tell(observer, LoadIssue::kInvalidKeyCode, section, key, position);
            continue;
        }
        if (scan == kUnmappableScan) {
            Tell(observer, LoadIssue::kUnmappableKey, section, key, position);
            continue;
        }
        if (full || !builder.Add(scan, modifiers, text)) {
            full = true;
            Tell(observer, LoadIssue::kMapFull, section, key, position);
            continue;
        }
        if (seen[scan][modifiers]) Tell(observer, LoadIssue::kShadowed, section, key, position);
        seen[scan][modifiers] = true;
        if (slot == 0 && std::strlen(text) > kNameCapacity) {
            Tell(observer, LoadIssue::kTargetCut, section, key, position);
        }
    }
    MapString* map = builder.Finish(listed == 0);
    // Out of memory: keep the old map rather than lose the slot.
    if (map != nullptr) StoreMap(table, slot, map);
}

void LoadMaps(MapTable& table, const ConfigReader& file, LoadObserver* observer) {
    ClearMapTable(table);
    table.names[0] = kOffName;
    char list[kMapListCapacity];
    int listed = file.ReadString(kSectionMaps, nullptr, "", list, kMapListCapacity);
    if (listed > 0 && ListingCut(listed, kMapListCapacity)) {
        TellCut(observer, LoadIssue::kMapListCut, kSectionMaps, list, listed);
    }
    unsigned n = 0;
    for (const char* name = list; listed > 0 && name < list + listed && *name != '\0';
         name += std::strlen(name) + 1) {
        if (n == kMaxMaps) {
            Tell(observer, LoadIssue::kTooManyMaps, kSectionMaps, name);
            continue;
        }
        char* copy = CopyName(name);
        if (copy == nullptr) break;
        table.names[++n] = copy;
    }
    // The maps load with count still 0, as in a fresh table.
    for (unsigned slot = 0; slot <= n; ++slot) LoadAMap(table, slot, file, observer);
    table.count = static_cast<std::uint8_t>(n);
}

}  // namespace zelta
