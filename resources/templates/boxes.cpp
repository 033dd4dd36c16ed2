// DLG_MBOX, DLG_INFOBOX and DLG_FONT: the editor's own message box, info box
// and font face chooser. Their captions are set at run time.
#include "resources/ids/boxes_ids.h"
#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

using ui::ControlKind;
using ui::kNoId;
using namespace ui::style;
namespace ws = ui::window_style;

constexpr ui::ControlTemplate kMessageBoxControls[] = {
    {ControlKind::kStatic, mbox_ids::kMessage, "", kCenter, 5, 5, 122, 45, kNoId, "Message"},
    {ControlKind::kBlackFrame, -1, nullptr, 0, 3, 3, 127, 52, kNoId, "Message frame"},
    // The buttons' area; the buttons themselves are made at run time.
    {ControlKind::kBlackFrame, -1, nullptr, 0, 3, 59, 127, 13, kNoId, "Buttons"},
};

constexpr ui::ControlTemplate kInfoBoxControls[] = {
    {ControlKind::kStatic, infobox_ids::kMessage, "", kCenter, 4, 5, 76, 10, kNoId, "Map"},
};

constexpr ui::ControlTemplate kFontControls[] = {
    {ControlKind::kPushButton, font_ids::kOk, "OK", kDefault | kTabStop, 107, 4, 36, 14},
    {ControlKind::kPushButton, font_ids::kCancel, "Cancel", kTabStop, 107, 20, 36, 14},
    {ControlKind::kComboBox, font_ids::kFaces, "", kSorted | kVScroll | kTabStop, 5, 5, 97, 87,
     kNoId, "Font face"},
};

}  // namespace

const ui::DialogTemplate kMessageBoxTemplate = {
    "DLG_MBOX",
    nullptr,
    "",
    ws::kPopup | ws::kVisible | ws::kCaption | ws::kSysMenu | ws::kModalFrame,
    24,
    26,
    132,
    75,
    "Arial",
    8,
    kMessageBoxControls,
};

// Placed on the screen, whatever its owner; a border and no caption bar.
const ui::DialogTemplate kInfoBoxTemplate = {
    "DLG_INFOBOX",
    nullptr,
    "",
    ws::kPopup | ws::kVisible | ws::kBorder | ws::kSysMenu | ws::kAbsAlign,
    136,
    118,
    83,
    19,
    "Arial",
    8,
    kInfoBoxControls,
};

// No system menu.
const ui::DialogTemplate kFontTemplate = {
    "DLG_FONT",
    nullptr,
    "",
    ws::kPopup | ws::kVisible | ws::kCaption | ws::kModalFrame,
    32,
    33,
    146,
    39,
    "Arial",
    8,
    kFontControls,
};

}  // namespace zelta::resources
