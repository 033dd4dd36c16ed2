// Letter case in Windows-1252, the character set of every text behind the
// editor's widgets (the characters themselves: common/windows1252.h).
#pragma once

namespace zelta::app {

// The capital of a letter, as the system's upper-casing gives it; other bytes
// (and letters without a capital in the set, such as "ß") stay.
unsigned char UpperCase1252(unsigned char byte);

}  // namespace zelta::app
