// Ids of the controls of ASKDEAD, the prompt for a dead key.
#pragma once

namespace zelta::resources::askdead_ids {

inline constexpr int kOk = 1;
inline constexpr int kBack = 2;
inline constexpr int kMapName = 101;
inline constexpr int kDefaultText = 102;

}  // namespace zelta::resources::askdead_ids
