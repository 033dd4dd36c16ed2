// Windows-1252, the character set of every text the hook types.
#pragma once

#include <cstdint>

namespace zelta::hook::evdev {

// The Unicode code point of a Windows-1252 byte; 0 for the five bytes the code
// page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D). Bytes below 0x80 and
// from 0xA0 on are their own code points; 0x80 is U+20AC (the euro sign).
char32_t Cp1252ToUnicode(std::uint8_t byte);

}  // namespace zelta::hook::evdev
