// The version stamp the editor shares with the hook library it was built for.
#pragma once

#include <cstdint>

namespace zelta::app {

inline constexpr std::uint32_t kVersionStamp = 0x7D3A4413u;

}  // namespace zelta::app
