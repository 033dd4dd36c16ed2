/*
 * Builds, owns and queries the table of loaded maps. MakeMapString packs a map's bytes and lookup
 * index into a single allocation, and StoreMap hands that block to a slot, which owns it until the
 * slot is replaced or cleared. CollectChars rewrites the character bitmap from the stored texts.
 * Neither storing nor clearing maps updates that bitmap, so CollectChars has to run after a load
 * before the bitmap reflects the new texts.
 */
#include "hooklib/core/maptable.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "common/texts.h"
#include "common/utf8.h"
#include "common/windows1252.h"

namespace zelta {

namespace {}  // namespace

// One block holds the header, the row table, the used rows and the bytes.
MapString* MakeMapString(const std::uint8_t* bytes, std::size_t length) {
    // Both tables are first built at full size on the stack, because the number of distinct scan
    // bytes, and so the block's size, is known only after the walk.
    std::uint8_t row[256] = {};
    std::uint16_t offsets[256][8] = {};
    unsigned rows = 0;
    ForEachEntry(bytes, length,
                 [&](std::uint8_t scan, unsigned m, const std::uint8_t* text, std::size_t) {
                     // Rows are numbered from 1 in order of first appearance. Key bytes run from 1
                     // to 255, so there are at most 255 rows and the number fits a byte.
                     if (row[scan] == 0) row[scan] = static_cast<std::uint8_t>(++rows);
                     std::uint16_t& slot = offsets[row[scan] - 1][m];
                     // Later duplicates leave the first entry's position alone. A text starts at
                     // position 3 or later, so 0 is free to mean none: the bytes 1, 31, 9, 'x', 1
                     // give scan byte 30 row 1 and set offsets[0][1] to 3.
                     if (slot == 0) slot = static_cast<std::uint16_t>(text - bytes);
                 });
    std::size_t index_size = 256 + rows * sizeof(offsets[0]);
    std::size_t total = sizeof(MapString) + index_size + length + 1;
    auto* block = static_cast<std::uint8_t*>(::operator new(total, std::nothrow));
    if (block == nullptr) return nullptr;
    auto* map = reinterpret_cast<MapString*>(block);
    std::uint8_t* rows_at = block + sizeof(MapString);
    auto* offsets_at = reinterpret_cast<std::uint16_t(*)[8]>(rows_at + 256);
    // The bytes go last because they need no alignment, while the offsets before them need an even
    // address.
    std::uint8_t* bytes_at = rows_at + index_size;
    std::memcpy(rows_at, row, 256);
    std::memcpy(offsets_at, offsets, rows * sizeof(offsets[0]));
    std::memcpy(bytes_at, bytes, length);
    bytes_at[length] = 0;
    *map = MapString{bytes_at, static_cast<std::uint16_t>(length), rows_at, offsets_at,
                     static_cast<std::uint16_t>(rows)};
    return map;
}

// One delete releases header, index and bytes together; a null map is allowed, as for an empty
// slot.
void FreeMapString(MapString* map) {
    ::operator delete(map);
}

// Pointers still held here would leak, so a loaded table goes through ReleaseMapTable instead.
void ResetMapTable(MapTable& table) {
    for (unsigned i = 0; i < kSlots; ++i) {
        table.names[i] = nullptr;
        table.maps[i] = nullptr;
    }
    table.count = 0;
    std::memset(table.chars, 0, sizeof table.chars);
}

void ClearMapTable(MapTable& table) {
    for (unsigned i = 1; i < kSlots; ++i) {
        // Slot 0 is skipped because its name is a constant, not an array from new[].
        delete[] const_cast<char*>(table.names[i]);
        table.names[i] = nullptr;
        FreeMapString(table.maps[i]);
        table.maps[i] = nullptr;
    }
    table.count = 0;
}

void ReleaseMapTable(MapTable& table) {
    ClearMapTable(table);
    StoreMap(table, 0, nullptr);
}

// Takes ownership of map. Pointers into the old map string, such as a text from Find, dangle
// afterwards.
void StoreMap(MapTable& table, unsigned slot, MapString* map) {
    FreeMapString(table.maps[slot]);
    table.maps[slot] = map;
}

const char* MapByIndex(const MapTable& table, std::uint8_t number, bool installed) {
    if (table.count == 0 || !installed) number = 0;
    if (number > table.count) number = table.count;
    if (number == 0 || table.names[number] == nullptr) return kOffName;
    return table.names[number];
}

std::uint8_t IndexByMap(const MapTable& table, const char* name) {
    // Counting down makes the later of two equal names win: with the same name in slots 2 and 5,
    // the result is 5.
    for (unsigned i = table.count; i >= 1; --i) {
        if (table.names[i] != nullptr && EqualNames(table.names[i], name)) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return 0;
}

const MapString* MapOf(const MapTable& table, unsigned number) {
    if (number > table.count && number != 0) return nullptr;
    return number < kSlots ? table.maps[number] : nullptr;
}

std::size_t BytesOfChars(const std::uint8_t* text, std::size_t length, std::size_t count,
                         TextEncoding encoding) {
    if (encoding == TextEncoding::kWindows1252) return std::min(length, count);
    std::string_view rest(reinterpret_cast<const char*>(text), length);
    std::size_t bytes = 0;
    // The bytes C3 A9 61 with a count of 1 give 2, and with a count of 5 give 3, the whole text.
    for (; count > 0 && !rest.empty(); --count) {
        std::size_t n = DecodeUtf8(rest).length;
        bytes += n;
        rest.remove_prefix(n);
    }
    return bytes;
}

unsigned CollectTypedChars(const MapTable& table, char32_t* out, unsigned capacity) {
    if (table.encoding != TextEncoding::kUtf8) return 0;
    unsigned count = 0;
    auto add_map = [&](const MapString* map) {
        if (map == nullptr) return;
        ForEachEntry(map->bytes, map->length,
                     [&](std::uint8_t, unsigned, const std::uint8_t* text, std::size_t n) {
                         std::string_view rest(reinterpret_cast<const char*>(text), n);
                         while (!rest.empty() && count < capacity) {
                             Utf8Char c = DecodeUtf8(rest);
                             // Advance before the filter below, or its continue would loop on the
                             // same character forever.
                             rest.remove_prefix(c.length);
                             if (!c.valid || c.code < 0x20 || (c.code >= 0x7F && c.code < 0xA0))
                                 continue;
                             if (std::find(out, out + count, c.code) == out + count) {
                                 out[count++] = c.code;
                             }
                         }
                     });
    };
    // The current map goes first so that its characters get the room when capacity is short. Map 0
    // is left out, as its texts are target names.
    if (table.current != 0) add_map(MapOf(table, table.current));
    for (unsigned slot = 1; slot <= table.count && count < capacity; ++slot) {
        if (slot != table.current) add_map(table.maps[slot]);
    }
    return count;
}

void CollectChars(MapTable& table) {
    std::memset(table.chars, 0, sizeof table.chars);
    auto mark = [&](std::uint8_t byte) {
        // Byte 0x41 sets bit 1 of chars[8].
        table.chars[byte >> 3] |= static_cast<std::uint8_t>(1u << (byte & 7));
    };
    for (unsigned slot = 1; slot <= table.count; ++slot) {
        const MapString* map = table.maps[slot];
        if (map == nullptr) continue;
        ForEachEntry(map->bytes, map->length,
                     [&](std::uint8_t, unsigned, const std::uint8_t* text, std::size_t n) {
                         if (table.encoding == TextEncoding::kWindows1252) {
                             for (std::size_t i = 0; i < n; ++i) mark(text[i]);
                             return;
                         }
                         std::string_view rest(reinterpret_cast<const char*>(text), n);
                         while (!rest.empty()) {
                             Utf8Char c = DecodeUtf8(rest);
                             // A character with no Windows-1252 byte has no bit and is passed
                             // over.
                             if (auto byte = UnicodeToWindows1252(c.code); c.valid && byte) {
                                 mark(*byte);
                             }
                             rest.remove_prefix(c.length);
                         }
                     });
    }
}

}  // namespace zelta
