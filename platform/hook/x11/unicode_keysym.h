// Which X keysym types a Unicode character or a Windows-1252 byte, and which
// character a keysym of the layout types. Pure; thread-safe.
#pragma once

#include <cstdint>

namespace zelta::hook {

// The keysym for byte: Latin-1 keysyms for 0x20-0x7E and 0xA0-0xFF, Unicode
// keysyms (0x1000000 + code point) for 0x80-0x9F, BackSpace, Tab, Return and
// Escape for the control bytes 8, 9, 10/13 and 27. 0 for the bytes that type
// nothing: the other control bytes, 0x7F and the five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
std::uint32_t KeysymForByte(std::uint8_t byte);

// The keysym for a Unicode character: Latin-1 keysyms for U+0020-U+007E and
// U+00A0-U+00FF, BackSpace, Tab, Return and Escape for the control
// characters 8, 9, 10/13 and 27, Unicode keysyms for every other character
// from U+0100 on. 0 for what types nothing: the other controls (C1 included),
// surrogates and values beyond U+10FFFF.
std::uint32_t KeysymForCodePoint(char32_t code);

// The Unicode code point a keysym stands for, 0 when it stands for none (a
// function, keypad, dead or modifier key) or for a control key. Accepts
// Latin-1, Unicode and every legacy keysym that layouts use for characters
// (EuroSign, Greek_alpha, Cyrillic_a, kana_A, ...), so that a character of
// the layout is typed with the layout's own key.
std::uint32_t CodePointOfKeysym(std::uint32_t keysym);

}  // namespace zelta::hook
