// Ids of the controls of APPRULES, the dialog "Application rules", and of
// its prompt for one rule, APPRULE.
#pragma once

namespace zelta::resources {

namespace apprules_ids {
inline constexpr int kBack = 1;  // closes the dialog; it carries OK's id, as in MAPTOOL
inline constexpr int kAdd = 101;
inline constexpr int kChange = 102;
inline constexpr int kRemove = 103;
inline constexpr int kMoveUp = 104;
inline constexpr int kMoveDown = 105;
inline constexpr int kRuleList = 201;
inline constexpr int kProblem = 202;  // what is wrong with the chosen rule
}  // namespace apprules_ids

namespace apprule_ids {
inline constexpr int kOk = 1;
inline constexpr int kBack = 2;
inline constexpr int kPattern = 101;
inline constexpr int kPick = 102;      // "Next window you focus"
inline constexpr int kPickNote = 103;  // what the pick waits for, or found
inline constexpr int kMap = 104;
inline constexpr int kPickTimer = 1;  // asks the library for the next application
}  // namespace apprule_ids

}  // namespace zelta::resources
