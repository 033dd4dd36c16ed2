// MAIN: the editor's main window.
#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

using ui::ControlKind;
using namespace ui::style;

// None of the main window's controls is a tab stop.
constexpr ui::ControlTemplate kControls[] = {
    {ControlKind::kStatic, -1, "Maps", kGroup, 6, 3, 19, 8},
    {ControlKind::kPushButton, 114, "Maptool", 0, 45, 1, 34, 13},
    {ControlKind::kListBox, 102, "", kBorder | kVScroll | kNotify | kNoIntegralHeight, 7, 16, 71,
     67},
    {ControlKind::kGroupBox, -1, "Selector", 0, 4, 87, 77, 27},
    {ControlKind::kStatic, 104, "", kCenter | kGroup, 5, 99, 75, 8},
    {ControlKind::kStatic, -1, "Key Assignments", kGroup, 88, 3, 56, 8},
    {ControlKind::kPushButton, 301, "Settings", 0, 162, 1, 32, 13},
    {ControlKind::kPushButton, 302, "Hide", 0, 194, 1, 32, 13},
    {ControlKind::kPushButton, 999, "?", 0, 243, 1, 12, 13},
    {ControlKind::kPushButton, 998, "(c)", 0, 231, 1, 12, 13},
    {ControlKind::kListBox, 103, "", kBorder | kSorted | kUseTabStops | kNotify | kNoIntegralHeight,
     86, 16, 109, 45},
    {ControlKind::kListBox, 105, "", kBorder | kUseTabStops | kNotify | kNoIntegralHeight, 197, 16,
     56, 45},
    {ControlKind::kGroupBox, 106, "Key", 0, 84, 65, 70, 33},
    {ControlKind::kStatic, -1, "S  C  A", 0, 124, 65, 25, 7},
    {ControlKind::kCheckBox, 201, "", kGroup, 123, 72, 7, 9},
    {ControlKind::kCheckBox, 202, "", 0, 132, 72, 7, 9},
    {ControlKind::kCheckBox, 203, "", 0, 141, 72, 7, 9},
    {ControlKind::kEdit, 204, "", kBorder | kCenter | kGroup, 88, 83, 62, 12},
    {ControlKind::kPushButton, 113, "Make Map Selector", 0, 84, 99, 70, 14},
    {ControlKind::kStatic, -1, "Replacement text:", kGroup, 157, 72, 70, 8},
    {ControlKind::kEdit, 205, "", kBorder | kHScroll, 157, 83, 60, 12},
    {ControlKind::kStatic, -1, "<", kGroup, 218, 84, 4, 8},
    {ControlKind::kPushButton, 211, "Add", 0, 156, 99, 26, 14},
    {ControlKind::kPushButton, 212, "Remove", 0, 182, 99, 40, 14},
    {ControlKind::kComboBox, 206, "", kVScroll, 224, 79, 30, 126},
    {ControlKind::kPushButton, 213, "Font", 0, 230, 63, 23, 13},
    {ControlKind::kPushButton, 303, "Kill", 0, 222, 99, 27, 14},
};

}  // namespace

// ZELTAWINDOW is the class name, which the other templates leave null. The control ids above are
// written as numbers and must stay equal to those in main_ids: 303, for example, is kKill, and a
// number changed on one side alone would cut the button off from code that uses the constant.
// Several buttons touch, so widening one means moving its neighbour: Remove ends at 222 (182 +
// 40), where Kill begins, and Settings ends at 194 (162 + 32), where Hide begins. kAbsAlign makes
// 57, 68 a place on the screen, not one relative to an owner.
const ui::DialogTemplate kMainTemplate = {
    "MAIN",
    "ZELTAWINDOW",
    "Mirla Editor",
    ui::window_style::kPopup | ui::window_style::kVisible | ui::window_style::kCaption |
        ui::window_style::kSysMenu | ui::window_style::kMinimizeBox | ui::window_style::kAbsAlign,
    57,
    68,
    257,
    119,
    "MS Sans Serif",
    8,
    kControls,
};

}  // namespace zelta::resources
