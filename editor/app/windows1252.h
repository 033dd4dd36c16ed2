// Windows-1252, the character set of every text behind the editor's widgets.
#pragma once

#include <optional>

namespace zelta::app {

// The byte that stands for code point c, or none.
std::optional<unsigned char> ToWindows1252(char32_t c);

// The capital of a letter, as the system's upper-casing gives it; other bytes
// (and letters without a capital in the set, such as "ß") stay.
unsigned char UpperCase1252(unsigned char byte);

}  // namespace zelta::app
