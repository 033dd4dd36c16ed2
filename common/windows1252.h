// Windows-1252, the character set of every text the system stores and types.
#pragma once

#include <cstdint>
#include <optional>

namespace zelta {

// The Unicode code point of a byte; 0 for the five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D). Bytes below 0x80 and from 0xA0 on
// are their own code points; 0x80 is U+20AC, the euro sign.
char32_t Windows1252ToUnicode(std::uint8_t byte);

// The byte that stands for code point c, or none (U+0000 included).
std::optional<std::uint8_t> UnicodeToWindows1252(char32_t c);

}  // namespace zelta
