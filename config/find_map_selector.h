// Finding the selector hotkey of a map.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelta::config {

// Stores into result the key code of the first Selectors entry (in file
// order) of config_file whose value names map number map (MAPBYINDEX; 0 is
// "<off>"), comparing without regard to the case of a to z; the empty text
// when there is none. Returns result.
// Key names that do not fit capacity are skipped, never cut: a key code has
// at most 7 characters, so such a name is no selector the library knows.
// REQUIRES: capacity >= 1; the hook library's map table is what map numbers
// refer to.
char* FindMapSelector(char* result, std::size_t capacity, std::uint8_t map,
                      const char* config_file);

}  // namespace zelta::config
