#include "hooklib/core/loader.h"

#include <cstring>
#include <new>
#include <string_view>

#include "common/utf8.h"
#include "hooklib/core/key_rules.h"
#include "hooklib/core/keycodes.h"
#include "hooklib/core/translate.h"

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

// The map being built: bytes 1 ... A map holds kMapCapacity units: a byte
// each of the entry's three, and a character each of its text, so that a
// map that fits in one encoding fits in the other; a UTF-8 map's bytes may
// reach four times as many.
class MapBuilder {
  public:
    explicit MapBuilder(TextEncoding encoding) : encoding_(encoding) { bytes_[0] = kEntryEnd; }

    // False when the entry with its end byte and the terminator does not fit.
    bool Add(std::uint8_t scan, std::uint8_t modifier_index, const char* text) {
        std::size_t length = std::strlen(text);
        std::size_t units = encoding_ == TextEncoding::kUtf8 ? CountUtf8(text) : length;
        if (units_ + 3 + units + 1 > kMapCapacity) return false;
        units_ += 3 + units;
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
    TextEncoding encoding_;
    std::uint8_t bytes_[kMapCapacity * 4];
    std::size_t used_ = 1;
    std::size_t units_ = 1;
};

// Room for a replacement text as read, in either encoding.
using TextBuffer = char[kUtf8StoredCapacity];

// The length of text without a UTF-8 sequence that a cut left unfinished
// at its end.
std::size_t WithoutCutSequence(const char* text, std::size_t length) {
    std::size_t lead = length;
    while (lead > 0 && length - lead < kMaxUtf8Length &&
           (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) return length;
    Utf8Char last = DecodeUtf8(std::string_view(text + lead - 1, length - lead + 1));
    bool cut = !last.valid && last.length == length - lead + 1;
    return cut ? lead - 1 : length;
}

// Reads one key's value of a UTF-8 file; false when it is not UTF-8.
bool ReadUtf8Value(const ConfigReader& file, const char* section, const char* key, int position,
                   TextBuffer& text, bool& ended_early, LoadObserver* observer) {
    int read = file.ReadString(section, key, "", text, kUtf8StoredCapacity);
    std::size_t length = static_cast<std::size_t>(read);
    bool cut = read == kUtf8StoredCapacity - 1 && file.ValueLength(section, key) > length;
    if (cut) text[length = WithoutCutSequence(text, length)] = '\0';
    if (FirstInvalidUtf8(std::string_view(text, length)) != length) {
        Tell(observer, LoadIssue::kInvalidUtf8, section, key, position);
        return false;
    }
    UnescapeText(text, &ended_early, TextEncoding::kUtf8);
    length = std::strlen(text);
    // A text of at most 79 bytes has at most 79 characters.
    std::size_t kept = length < kValueCapacity
                           ? length
                           : BytesOfChars(reinterpret_cast<const std::uint8_t*>(text), length,
                                          kValueCapacity - 1, TextEncoding::kUtf8);
    text[kept] = '\0';
    if (kept < length || cut) Tell(observer, LoadIssue::kValueCut, section, key, position);
    return true;
}

// Reads one key's value of a Windows-1252 file: 79 bytes of it, unescaped.
void ReadWindows1252Value(const ConfigReader& file, const char* section, const char* key,
                          int position, TextBuffer& text, bool& ended_early,
                          LoadObserver* observer) {
    int read = file.ReadString(section, key, "", text, kValueCapacity);
    if (observer != nullptr && read == kValueCapacity - 1) {
        if (file.ValueLength(section, key) > static_cast<std::size_t>(read)) {
            Tell(observer, LoadIssue::kValueCut, section, key, position);
        }
    }
    UnescapeText(text, &ended_early);
}

// Reads one key's value as replacement text; false when it cannot be one.
bool ReadText(const ConfigReader& file, TextEncoding encoding, const char* section, const char* key,
              int position, TextBuffer& text, LoadObserver* observer) {
    bool ended_early = false;
    if (encoding == TextEncoding::kUtf8) {
        if (!ReadUtf8Value(file, section, key, position, text, ended_early, observer)) {
            return false;
        }
    } else {
        ReadWindows1252Value(file, section, key, position, text, ended_early, observer);
    }
    // A byte 1 would end the entry; the text ends there, as it would when typed.
    if (char* one = std::strchr(text, kEntryEnd)) {
        *one = '\0';
        ended_early = true;
    }
    if (ended_early) Tell(observer, LoadIssue::kTextCutAtByte, section, key, position);
    return true;
}

}  // namespace

void LoadAMap(MapTable& table, unsigned slot, const ConfigReader& file, LoadObserver* observer) {
    const char* section = slot == 0 ? kSectionSelectors : table.names[slot];
    char keys[kKeyListCapacity + 1];
    int listed = file.ReadString(section, nullptr, "", keys, kKeyListCapacity);
    if (listed > 0 && ListingCut(listed, kKeyListCapacity)) {
        TellCut(observer, LoadIssue::kKeyListCut, section, keys, listed);
    }
    MapBuilder builder(table.encoding);
    bool full = false;
    bool seen[256][8] = {};
    int position = -1;
    for (const char* key = keys; listed > 0 && key < keys + listed && *key != '\0';
         key += std::strlen(key) + 1) {
        ++position;
        TextBuffer text;
        bool readable = ReadText(file, table.encoding, section, key, position, text, observer);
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
        if (!readable) continue;
        if (full || !builder.Add(scan, modifiers, text)) {
            full = true;
            Tell(observer, LoadIssue::kMapFull, section, key, position);
            continue;
        }
        if (seen[scan][modifiers]) Tell(observer, LoadIssue::kShadowed, section, key, position);
        seen[scan][modifiers] = true;
        std::size_t length = std::strlen(text);
        if (slot == 0 && BytesOfChars(reinterpret_cast<const std::uint8_t*>(text), length,
                                      kNameCapacity, table.encoding) < length) {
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
    table.encoding = ReadEncoding(file);
    bool utf8 = table.encoding == TextEncoding::kUtf8;
    const int capacity = utf8 ? kUtf8MapListCapacity : kMapListCapacity;
    char list[kUtf8MapListCapacity];
    int listed = file.ReadString(kSectionMaps, nullptr, "", list, capacity);
    if (listed > 0 && ListingCut(listed, capacity)) {
        TellCut(observer, LoadIssue::kMapListCut, kSectionMaps, list, listed);
    }
    unsigned n = 0;
    for (const char* name = list; listed > 0 && name < list + listed && *name != '\0';
         name += std::strlen(name) + 1) {
        if (utf8 && FirstInvalidUtf8(name) != std::strlen(name)) {
            Tell(observer, LoadIssue::kInvalidUtf8, kSectionMaps, name);
            continue;
        }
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
