// The map table: every loaded map as a map string, with an index built at
// load time so that a lookup costs two array reads instead of a search.
//
// A map string is byte 1, then per entry the key byte (scan byte + 1), the
// modifier byte (modifier index + 8), the text and the end byte 1, then the
// terminator 0. The loader never stores a text holding byte 0 or 1, so every
// byte 1 ends an entry and the first entry of a combination is exactly what a
// search for the bytes 1, key byte, modifier byte finds first.
//
// Thread safety: none; the library's lock guards the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hooklib/core/schema.h"
#include "hooklib/core/text_encoding.h"

namespace zelta {

inline constexpr unsigned kMaxMaps = 100;
inline constexpr unsigned kSlots = kMaxMaps + 1;
inline constexpr std::size_t kMapCapacity = 3267;  // largest map string, terminator included
// Longest target name: "+" and 15 characters; in bytes, a UTF-8 one takes
// up to four times as many.
inline constexpr unsigned kNameCapacity = config::kDeadMapNameLength;
inline constexpr unsigned kNameBytes = kNameCapacity * 4;
inline constexpr std::uint8_t kEntryEnd = 1;

using config::kOffName;  // "<off>", the name of map 0

// One map string with its index. Made by MakeMapString, released by
// FreeMapString; never changed in between.
struct MapString {
    const std::uint8_t* bytes;  // the map string, terminator included
    std::uint16_t length;       // without the terminator
    // row[s] is 0 when no entry has scan byte s, else 1 + the row in offsets;
    // offsets[row][m] is the position of the first entry's text for modifier
    // index m, or 0.
    const std::uint8_t* row;
    const std::uint16_t (*offsets)[8];
    std::uint16_t rows;

    // The first entry's text for the combination, ending at byte 1, or nullptr.
    const std::uint8_t* Find(std::uint8_t scan, unsigned modifier_index) const {
        std::uint8_t r = row[scan];
        if (r == 0) return nullptr;
        std::uint16_t at = offsets[r - 1][modifier_index];
        return at != 0 ? bytes + at : nullptr;
    }
};

// Calls visit(scan, modifier_index, text, text_length) for each entry of a
// map string of length bytes, in order; stops at the first byte that cannot
// start an entry.
template <typename Visit>
void ForEachEntry(const std::uint8_t* bytes, std::size_t length, Visit&& visit) {
    std::size_t at = 0;
    while (at + 2 < length && bytes[at] == kEntryEnd) {
        std::uint8_t key = bytes[at + 1];
        std::uint8_t modifier = bytes[at + 2];
        if (key == 0 || modifier < 8 || modifier > 15) return;
        const std::uint8_t* text = bytes + at + 3;
        const void* end = std::memchr(text, kEntryEnd, length - at - 3);
        if (end == nullptr) return;
        auto text_length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - text);
        visit(static_cast<std::uint8_t>(key - 1), modifier - 8u, text, text_length);
        at += 3 + text_length;
    }
}

// Copies a map string of length bytes (terminator not counted) and indexes it.
// Returns nullptr when memory runs out.
// REQUIRES: bytes is a well-formed map string as described above.
MapString* MakeMapString(const std::uint8_t* bytes, std::size_t length);
void FreeMapString(MapString* map);

struct MapTable {
    const char* names[kSlots] = {};  // slot 0: kOffName once loaded; others owned (new[])
    MapString* maps[kSlots] = {};    // slot 0: the selector map
    std::uint8_t count = 0;
    std::uint8_t current = 0;
    // The map the user chose (a selector, the editor, the saved number):
    // current, unless a rule for the focused application gave another.
    std::uint8_t chosen = 0;
    // Raised at every choice of the user (SelectMap), so that a rule's map
    // can tell it was replaced by one.
    std::uint32_t choices = 0;
    // Of every name and text in the table: the configuration file's.
    TextEncoding encoding = TextEncoding::kWindows1252;

    // Bit b of chars[b / 8]: some loaded text holds the Windows-1252
    // character of byte b (in a UTF-8 table, that character encoded).
    std::uint8_t chars[32] = {};
};

// Empties slots 0 to 100 without releasing anything; count becomes 0.
void ResetMapTable(MapTable& table);
// Releases and empties slots 1 to 100; count becomes 0; slot 0 stays.
void ClearMapTable(MapTable& table);
// Releases and empties every slot, the selector map's too: for a table that
// a tool loaded and is done with.
void ReleaseMapTable(MapTable& table);
// Replaces the map string of a slot, releasing the old one.
void StoreMap(MapTable& table, unsigned slot, MapString* map);

// The name of map number; 0, and any number when the table is empty, give
// "<off>"; a number above count gives the last map's.
const char* MapByIndex(const MapTable& table, std::uint8_t number, bool installed);
// The highest map number whose name equals name, folding a to z; 0 for none.
std::uint8_t IndexByMap(const MapTable& table, const char* name);
// The loaded map of that number, or nullptr (0 is the selector map).
const MapString* MapOf(const MapTable& table, unsigned number);

// The bytes that the first characters of text (length bytes) take, at most
// count of them: count itself for Windows-1252, more for UTF-8 (an invalid
// byte counts as a character).
std::size_t BytesOfChars(const std::uint8_t* text, std::size_t length, std::size_t count,
                         TextEncoding encoding);

// Writes into out, at most capacity of them, the different characters that
// the texts of a UTF-8 table type (controls left out): the current map's
// first, then those of maps 1 to count in order. Returns how many; 0 for a
// Windows-1252 table, whose characters table.chars holds.
unsigned CollectTypedChars(const MapTable& table, char32_t* out, unsigned capacity);

// Recomputes table.chars from every loaded text.
void CollectChars(MapTable& table);

}  // namespace zelta
