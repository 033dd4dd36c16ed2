// Making a map current from the editor.
#pragma once

#include <cstdint>

#include "editor/commands/library.h"

namespace zelta::app {

// SELECTMAP(index) unless index is already current (GETSELECTED()).
void SwitchMap(std::uint8_t index);
// The same through library.
void SwitchMap(Library& library, std::uint8_t index);

}  // namespace zelta::app
