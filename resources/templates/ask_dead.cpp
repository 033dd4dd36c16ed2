// ASKDEAD: the prompt for a dead key's follow-up map and default text.
#include "resources/ids/ask_dead_ids.h"
#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

using ui::ControlKind;
using ui::kNoId;
using namespace ui::style;

// The group boxes are separate entries that enclose their fields by position alone: the first
// spans y 41 to 62 around the map name field (48 to 59), the second 83 to 104 around the default
// text field (90 to 101). Moving a box therefore means moving its label and field too. < Back
// stands before OK in the table although OK carries kDefault, so table order and the default
// button are independent choices here.
constexpr ui::ControlTemplate kControls[] = {
    {ControlKind::kStatic, -1,
     "This key will be \"dead\". It will affect only the mapping of the keystroke following it.", 0,
     6, 4, 192, 17},
    {ControlKind::kStatic, -1,
     "Specify a map for the keystroke following the \"dead\" key. The map will be created if it "
     "does not already exist.",
     0, 6, 24, 190, 19},
    {ControlKind::kGroupBox, -1, "", 0, 3, 41, 141, 21, kNoId, "Follow-up map"},
    {ControlKind::kStatic, -1, "Mapname:", 0, 6, 49, 35, 8, askdead_ids::kMapName},
    {ControlKind::kStatic, -1, "+", 0, 62, 49, 6, 8},
    {ControlKind::kEdit, askdead_ids::kMapName, "", kBorder | kTabStop, 70, 48, 60, 11},
    {ControlKind::kStatic, -1,
     "If there is no mapping the default text will be printed before the next character.", 0, 6, 65,
     139, 18},
    {ControlKind::kGroupBox, -1, "", 0, 3, 83, 141, 21, kNoId, "Default"},
    {ControlKind::kStatic, -1, "Default text:", 0, 6, 91, 41, 8, askdead_ids::kDefaultText},
    {ControlKind::kEdit, askdead_ids::kDefaultText, "", kBorder | kHScroll | kTabStop, 50, 90, 91,
     11},
    {ControlKind::kPushButton, askdead_ids::kBack, "< Back", kTabStop, 152, 70, 50, 14},
    {ControlKind::kPushButton, askdead_ids::kOk, "OK", kDefault | kTabStop, 152, 89, 50, 14},
    {ControlKind::kIcon, -1, "XDEADKEY", 0, 169, 44, 18, 20, kNoId, "Dead key"},
};

}  // namespace

// The controls fix the size: the buttons end at x 202 (152 + 50) of 207 and the lower group box at
// y 104 of 111. The null second entry means no class name, so this dialog is to be found by its
// template name, ASKDEAD.
const ui::DialogTemplate kAskDeadTemplate = {
    "ASKDEAD",
    nullptr,
    "Mirla - Create a \"dead\" key",
    ui::window_style::kPopup | ui::window_style::kCaption | ui::window_style::kSysMenu |
        ui::window_style::kModalFrame,
    12,
    21,
    207,
    111,
    "MS Sans Serif",
    8,
    kControls,
};

}  // namespace zelta::resources
