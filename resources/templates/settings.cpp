// SETTINGS: the settings dialog.
#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

using ui::ControlKind;
using namespace ui::style;

constexpr ui::ControlTemplate kControls[] = {
    {ControlKind::kStatic, -1, "Message duration in milliseconds", kGroup, 8, 2, 63, 19},
    {ControlKind::kStatic, -1, "Beep on map change", kGroup, 8, 22, 59, 17},
    {ControlKind::kStatic, -1, "Stay on top", kGroup, 8, 47, 59, 17},
    {ControlKind::kStatic, -1, "Title when <off>", kGroup, 8, 67, 58, 11},
    {ControlKind::kEdit, 101, "", kBorder | kTabStop, 70, 6, 24, 11},
    {ControlKind::kCheckBox, 102, "", kTabStop, 70, 26, 8, 12},
    {ControlKind::kPushButton, 1, "Set", kDefault | kTabStop, 103, 5, 50, 14},
    {ControlKind::kPushButton, 2, "< Back", kTabStop, 103, 25, 50, 14},
    {ControlKind::kCheckBox, 103, "", kTabStop, 70, 45, 8, 12},
    {ControlKind::kEdit, 104, "", kBorder | kTabStop, 70, 65, 74, 12},
};

}  // namespace

const ui::DialogTemplate kSettingsTemplate = {
    "SETTINGS",
    nullptr,
    "Mirla - Settings",
    ui::window_style::kPopup | ui::window_style::kVisible | ui::window_style::kCaption |
        ui::window_style::kSysMenu | ui::window_style::kModalFrame,
    20,
    35,
    158,
    85,
    "MS Sans Serif",
    8,
    kControls,
};

}  // namespace zelta::resources
