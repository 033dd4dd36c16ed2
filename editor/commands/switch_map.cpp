#include "editor/commands/switch_map.h"

#include "zeltalib.h"

namespace zelta::app {

void SwitchMap(std::uint8_t index) {
    if (index != GETSELECTED()) SELECTMAP(index);
}

}  // namespace zelta::app
