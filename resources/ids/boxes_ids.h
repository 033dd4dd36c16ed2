// Ids of the controls of DLG_MBOX, DLG_INFOBOX and DLG_FONT.
#pragma once

namespace zelta::resources {

namespace mbox_ids {
inline constexpr int kMessage = 101;
}  // namespace mbox_ids

namespace infobox_ids {
inline constexpr int kMessage = 101;
inline constexpr int kTimer = 111;
}  // namespace infobox_ids

namespace font_ids {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kFaces = 101;
}  // namespace font_ids

}  // namespace zelta::resources
