// Text helpers shared by the library and the editor.
//
// Every text is a zero-terminated byte string (Windows-1252 bytes) in a
// buffer of fixed capacity owned by the caller. The helpers work in place and
// check no capacity: REQUIRES that the caller provides room for the result.
#pragma once

#include <cstdint>

namespace zelta {

// Removes every space (code 32) at the start and at the end; tabs stay.
void TrimSpaces(char* text);

// 1 plus the number of separators, not counting one in the very first
// position. The empty text and a text without separator count as 1.
std::uint16_t FieldCount(const char* text, char separator);

// Copies field n (from 1) into result; n = 0 gives the whole text, an n past
// the last field gives the empty text.
char* GetField(char* result, const char* text, char separator, unsigned n);

// Optional leading spaces, optional sign, then decimal digits or "$" and up to
// eight hexadecimal digits running to the end. Anything else gives 0, as does
// a decimal value outside the signed 32-bit range.
std::int32_t TextToLong(const char* text);

// Decimal digits of value, "-" in front when negative, right-aligned with
// leading spaces in a field of at least width characters.
char* NumberToText(char* result, std::int32_t value, unsigned width);

// Appends the texts, in order, to the end of destination.
char* AppendTexts(char* destination, const char* text1, const char* text2,
                  const char* text3 = nullptr, const char* text4 = nullptr);

// Compares two texts folding only the letters a to z onto A to Z.
bool EqualNames(const char* a, const char* b);

}  // namespace zelta
