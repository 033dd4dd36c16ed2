/*
 * Finds the end of the name in one forward scan and copies nothing.
 */
#include "hooklib/core/dead_key.h"

namespace zelta {

DeadKeyValue ParseDeadKey(const char* text, std::size_t length, std::size_t map_capacity) noexcept {
    DeadKeyValue value;
    if (length == 0 || text[0] != '+') return value;
    value.dead = true;
    value.map = text;
    std::size_t n = 0;
    while (n < length && n < map_capacity && text[n] != ',') ++n;
    value.map_length = n;
    // For "+acute,'" n is 6 here; skipping the comma leaves a default of length 1.
    if (n < length && text[n] == ',') ++n;
    value.default_text = text + n;
    value.default_length = length - n;
    return value;
}

}  // namespace zelta
