/*
 * Converts code points to Windows-1252 bytes and raises letters of that set to capitals, byte by
 * byte.
 */
#include "editor/app/windows1252.h"

#include <array>

namespace zelta::app {

namespace {

// Code points of bytes 0x80 to 0x9F; 0 where the byte is unassigned.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::optional<unsigned char> ToWindows1252(char32_t c) {
    if (c == 0) return std::nullopt;
    // These ranges have the same numbers in both sets. Code points 0x80 to 0x9F go on to the
    // table, where they match nothing and give no byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == c) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

unsigned char UpperCase1252(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') return byte - ('a' - 'A');
    // Capitals lie 0x20 lower: 0xE9 gives 0xC9. The division sign 0xF7 is left out, since 0xD7 is
    // the multiplication sign and not its capital.
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return byte - 0x20;
    switch (byte) {
        case 0x9A:
            return 0x8A;  // š
        case 0x9C:
            return 0x8C;  // œ
        case 0x9E:
            return 0x8E;  // ž
        case 0xFF:
            return 0x9F;  // ÿ
        default:
            return byte;
    }
}

}  // namespace zelta::app
