// Making a map current from the editor.
#pragma once

#include <cstdint>

namespace zelta::app {

// SELECTMAP(index) unless index is already current (GETSELECTED()).
void SwitchMap(std::uint8_t index);

}  // namespace zelta::app
