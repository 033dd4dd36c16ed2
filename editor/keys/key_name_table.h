// The names that the PC keyboard driver gives scan bytes, as key lists show
// them ("A", "Enter", "Up", "Num 7", "F12"). The names of keys that type a
// character are those of a US layout; KeyName puts the user's character in.
#pragma once

#include <cstdint>

namespace zelta::app {

// The name of scan byte scan (bit 7 set for an extended key), or nullptr for
// a scan byte that names no key.
const char* PlatformKeyName(std::uint8_t scan);

// Whether the key types a character, so that its name is that character.
bool IsCharacterKey(std::uint8_t scan);

}  // namespace zelta::app
