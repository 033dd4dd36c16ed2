// Ids of the controls of MAPTOOL and of its two name prompts, ASKNAME and
// ASKLIST.
#pragma once

namespace zelta::resources {

namespace maptool_ids {
inline constexpr int kBack = 1;  // closes the map tool; it carries OK's id
inline constexpr int kImport = 101;
inline constexpr int kExport = 102;
inline constexpr int kRename = 103;
inline constexpr int kCopy = 104;
inline constexpr int kNewMap = 105;
inline constexpr int kRemove = 106;
inline constexpr int kRules = 107;  // opens APPRULES
inline constexpr int kMapList = 201;
}  // namespace maptool_ids

namespace askname_ids {
inline constexpr int kOk = 1;
inline constexpr int kBack = 2;
inline constexpr int kPrompt = 101;
inline constexpr int kName = 102;
}  // namespace askname_ids

namespace asklist_ids {
inline constexpr int kOk = 1;
inline constexpr int kBack = 2;
inline constexpr int kPrompt = 101;
inline constexpr int kNames = 102;
}  // namespace asklist_ids

}  // namespace zelta::resources
