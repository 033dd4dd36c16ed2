// Key codes ("30_S": scan byte, underscore, modifier letters) and the stored
// form of replacement texts (backslash and space escaped). Pure functions on
// the caller's buffers; no state.
#pragma once

#include <cstdint>

#include "hooklib/core/schema.h"

namespace zelta {

using config::kKeyCodeCapacity;  // '255_CAS' and its terminator

// Writes scan byte and modifier letters into destination.
// REQUIRES: destination has kKeyCodeCapacity bytes. A modifier index above 7
// is taken modulo 8.
char* CodeKey(char* destination, std::uint8_t scan, std::uint8_t modifier_index);

// 0 for a valid key code, with both outputs written; -1 otherwise. A scan part
// outside 0 to 255 is rejected with no output written. When the modifier part
// is rejected the scan output already holds the scan part's value.
std::int16_t DecodeKey(const char* key_code, std::uint8_t* scan, std::uint8_t* modifier_index);

// Escapes backslashes and spaces in place; makes the text empty when the
// result with its terminator would not fit capacity bytes (also when the text
// itself does not fit).
char* EscapeText(char* text, std::int16_t capacity);

// Undoes EscapeText and reads digit escapes (a backslash and three decimal
// digits), in place. A digit escape cut short by the end of the text reads
// the digits that are there. ended_early, when given, tells whether a digit
// escape of code 0 ended the text before its end.
char* UnescapeText(char* text, bool* ended_early = nullptr);

}  // namespace zelta
