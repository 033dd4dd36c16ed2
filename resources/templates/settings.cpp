// SETTINGS: the settings dialog.
#include "resources/ids/settings_ids.h"
#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

using ui::ControlKind;
using namespace ui::style;

// The labels come first as a block and reach their fields by id, not by being next to them in the
// table. The tab stops follow in the order duration, beep, Set, < Back, stay on top, title, so the
// two buttons fall in the middle. The title field may run to x 144 (70 + 74), under the buttons'
// column at 103, because < Back already ends at y 39.
constexpr ui::ControlTemplate kControls[] = {
    {ControlKind::kStatic, -1, "Message duration in milliseconds", kGroup, 8, 2, 63, 19,
     settings_ids::kDuration},
    {ControlKind::kStatic, -1, "Beep on map change", kGroup, 8, 22, 59, 17, settings_ids::kBeep},
    {ControlKind::kStatic, -1, "Stay on top", kGroup, 8, 47, 59, 17, settings_ids::kOnTop},
    {ControlKind::kStatic, -1, "Title when <off>", kGroup, 8, 67, 58, 11,
     settings_ids::kTitleWhenOff},
    {ControlKind::kEdit, settings_ids::kDuration, "", kBorder | kTabStop, 70, 6, 24, 11},
    {ControlKind::kCheckBox, settings_ids::kBeep, "", kTabStop, 70, 26, 8, 12},
    {ControlKind::kPushButton, settings_ids::kSet, "Set", kDefault | kTabStop, 103, 5, 50, 14},
    {ControlKind::kPushButton, settings_ids::kBack, "< Back", kTabStop, 103, 25, 50, 14},
    {ControlKind::kCheckBox, settings_ids::kOnTop, "", kTabStop, 70, 45, 8, 12},
    {ControlKind::kEdit, settings_ids::kTitleWhenOff, "", kBorder | kTabStop, 70, 65, 74, 12},
};

}  // namespace

// Unlike the map tool's frame, this style includes kVisible. The controls reach x 153 (103 + 50)
// of 158 and y 77 (65 + 12) of 85, so another row needs a greater height.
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
