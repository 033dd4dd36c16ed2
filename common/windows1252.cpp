/*
 * Maps single characters between Windows-1252 and Unicode, with a table for bytes 0x80 to 0x9F and
 * equal numbers elsewhere.
 */
#include "common/windows1252.h"

namespace zelta {

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 where the byte is undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

char32_t Windows1252ToUnicode(std::uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
    return byte;
}

std::optional<std::uint8_t> UnicodeToWindows1252(char32_t c) {
    if (c == 0) return std::nullopt;
    // U+0080 to U+009F are left to the search, since those bytes mean other characters: U+0085
    // finds none, while U+2026 gives 0x85.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<std::uint8_t>(c);
    for (unsigned i = 0; i < 32; ++i) {
        if (kHigh[i] != 0 && kHigh[i] == c) return static_cast<std::uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

}  // namespace zelta
