/*
 * Rebuilds a list box from the library's map table, scanning it twice so both groups keep index
 * order.
 */
#include "editor/views/map_list.h"

#include <cstdint>

#include "platform/ui/list_box.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

bool IsDeadKeyMap(const char* name) {
    return name[0] == '+';
}

}  // namespace

void FillMapList(ui::ListBox& list, bool with_off) {
    list.Reset();
    if (with_off) list.Add(MAPBYINDEX(0));
    std::uint8_t count = GETLOADEDMAPS();
    for (bool dead_key_maps : {false, true}) {
        // Index 0 is the off entry; an unsigned index ends the loop even at count 255.
        for (unsigned index = 1; index <= count; ++index) {
            const char* name = MAPBYINDEX(static_cast<std::uint8_t>(index));
            if (IsDeadKeyMap(name) == dead_key_maps) list.Add(name);
        }
    }
}

}  // namespace zelta::app
