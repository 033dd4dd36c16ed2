// What the hook and the keyboard backends agree on about keys, kept here
// once: the virtual-key codes they exchange, the modifier index of a key
// combination and its letters, and which keys the hook always passes on.
// Constants and constexpr functions only, so that the pure core and every
// backend include it.
#pragma once

#include <cstdint>

namespace zelta {

// Virtual-key codes, as a US keyboard gives them.
inline constexpr std::uint8_t kVkBack = 0x08;
inline constexpr std::uint8_t kVkTab = 0x09;
inline constexpr std::uint8_t kVkReturn = 0x0D;
inline constexpr std::uint8_t kVkShift = 0x10;
inline constexpr std::uint8_t kVkControl = 0x11;
inline constexpr std::uint8_t kVkMenu = 0x12;  // Alt
inline constexpr std::uint8_t kVkPause = 0x13;
inline constexpr std::uint8_t kVkCapital = 0x14;  // Caps Lock
inline constexpr std::uint8_t kVkEscape = 0x1B;
inline constexpr std::uint8_t kVkSpace = 0x20;
inline constexpr std::uint8_t kVkNumLock = 0x90;
inline constexpr std::uint8_t kVkScroll = 0x91;

// The modifier index of a combination: these bits, Caps Lock counting as
// Shift. Key codes write it as letters ("30_CS").
inline constexpr unsigned kModifierShift = 1;
inline constexpr unsigned kModifierControl = 2;
inline constexpr unsigned kModifierAlt = 4;
inline constexpr unsigned kModifierCount = 8;
inline constexpr const char* kModifierLetters[kModifierCount] = {"N", "S",  "C",  "CS",
                                                                 "A", "AS", "CA", "CAS"};

// The scan byte 255 would need the key byte 0, which ends a map string: no
// map can hold it, so the loader skips it and the hook leaves that key alone.
inline constexpr std::uint8_t kUnmappableScan = 255;

// The keys the hook passes on before it looks anything up (codes below 8,
// Return, Shift, Ctrl, Alt and the two codes between), so that a backend
// never needs to intercept them.
constexpr bool HookAlwaysPasses(std::uint16_t virtual_key) {
    return virtual_key <= 7 || (virtual_key >= kVkReturn && virtual_key <= kVkMenu);
}

}  // namespace zelta
