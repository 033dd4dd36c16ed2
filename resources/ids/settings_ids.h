// Ids of the controls of SETTINGS, the settings dialog.
#pragma once

namespace zelta::resources::settings_ids {

inline constexpr int kSet = 1;
inline constexpr int kBack = 2;
inline constexpr int kDuration = 101;
inline constexpr int kBeep = 102;
inline constexpr int kOnTop = 103;
inline constexpr int kTitleWhenOff = 104;

}  // namespace zelta::resources::settings_ids
