// Key codes ("30_S": scan byte, underscore, modifier letters) and the stored
// form of replacement texts (backslash and space escaped). Pure functions on
// the caller's buffers; no state.
#pragma once

#include <cstdint>

#include "hooklib/core/schema.h"
#include "hooklib/core/text_encoding.h"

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
//
// In a UTF-8 text a digit escape stands for the same character as in a
// Windows-1252 one (the character of byte value % 256, written in UTF-8), and
// "\u{" with one to six hexadecimal digits and "}" stands for that code
// point; one that is not a code point (a surrogate, beyond U+10FFFF) is kept
// as written. U+0000 ends the text as a digit escape of code 0 does. The text
// never grows, so it can be decoded where it lies.
char* UnescapeText(char* text, bool* ended_early = nullptr,
                   TextEncoding encoding = TextEncoding::kWindows1252);

}  // namespace zelta
