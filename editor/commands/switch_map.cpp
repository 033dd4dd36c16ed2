/*
 * Both overloads end in one comparison with the library's current map, so repeating a choice
 * selects nothing.
 */
#include "editor/commands/switch_map.h"

namespace zelta::app {

void SwitchMap(std::uint8_t index) {
    SwitchMap(ZeltaLibrary(), index);
}

void SwitchMap(Library& library, std::uint8_t index) {
    if (index != library.Selected()) library.SelectMap(index);
}

}  // namespace zelta::app
