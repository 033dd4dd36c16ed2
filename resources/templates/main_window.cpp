// MAIN: the editor's main window.
#include "resources/ids/main_window_ids.h"
#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

using ui::ControlKind;
using ui::kNoId;
using namespace ui::style;

// None of the main window's controls is a tab stop. Labels name the
// controls they describe (label_for); the rest have names of their own.
constexpr ui::ControlTemplate kControls[] = {
    {ControlKind::kStatic, -1, "Maps", kGroup, 6, 3, 19, 8, main_ids::kMapList},
    {ControlKind::kPushButton, main_ids::kMapTool, "Maptool", 0, 45, 1, 34, 13},
    {ControlKind::kListBox, main_ids::kMapList, "",
     kBorder | kVScroll | kNotify | kNoIntegralHeight, 7, 16, 71, 67},
    {ControlKind::kGroupBox, -1, "Selector", 0, 4, 87, 77, 27, main_ids::kSelectorLabel},
    {ControlKind::kStatic, main_ids::kSelectorLabel, "", kCenter | kGroup, 5, 99, 75, 8},
    {ControlKind::kStatic, -1, "Key Assignments", kGroup, 88, 3, 56, 8, main_ids::kKeyList},
    {ControlKind::kPushButton, main_ids::kSettings, "Settings", 0, 162, 1, 32, 13},
    {ControlKind::kPushButton, main_ids::kHide, "Hide", 0, 194, 1, 32, 13},
    {ControlKind::kPushButton, main_ids::kHelp, "?", 0, 243, 1, 12, 13},
    {ControlKind::kPushButton, main_ids::kAbout, "(c)", 0, 231, 1, 12, 13},
    {ControlKind::kListBox, main_ids::kKeyList, "",
     kBorder | kSorted | kUseTabStops | kNotify | kNoIntegralHeight, 86, 16, 109, 45},
    {ControlKind::kListBox, main_ids::kTextList, "",
     kBorder | kUseTabStops | kNotify | kNoIntegralHeight, 197, 16, 56, 45, kNoId,
     "Replacement texts"},
    {ControlKind::kGroupBox, main_ids::kKeyGroup, "Key", 0, 84, 65, 70, 33, main_ids::kKeyField},
    {ControlKind::kStatic, -1, "S  C  A", 0, 124, 65, 25, 7},
    {ControlKind::kCheckBox, main_ids::kShiftBox, "", kGroup, 123, 72, 7, 9, kNoId, "Shift"},
    {ControlKind::kCheckBox, main_ids::kCtrlBox, "", 0, 132, 72, 7, 9, kNoId, "Ctrl"},
    {ControlKind::kCheckBox, main_ids::kAltBox, "", 0, 141, 72, 7, 9, kNoId, "Alt"},
    {ControlKind::kEdit, main_ids::kKeyField, "", kBorder | kCenter | kGroup, 88, 83, 62, 12},
    {ControlKind::kPushButton, main_ids::kMakeSelector, "Make Map Selector", 0, 84, 99, 70, 14},
    {ControlKind::kStatic, -1, "Replacement text:", kGroup, 157, 72, 70, 8, main_ids::kTextEdit},
    {ControlKind::kEdit, main_ids::kTextEdit, "", kBorder | kHScroll, 157, 83, 60, 12},
    {ControlKind::kStatic, -1, "<", kGroup, 218, 84, 4, 8},
    {ControlKind::kPushButton, main_ids::kAdd, "Add", 0, 156, 99, 26, 14},
    {ControlKind::kPushButton, main_ids::kRemove, "Remove", 0, 182, 99, 40, 14},
    {ControlKind::kComboBox, main_ids::kCharacterPicker, "", kVScroll, 224, 79, 30, 126, kNoId,
     "Character picker"},
    {ControlKind::kPushButton, main_ids::kFont, "Font", 0, 230, 63, 23, 13},
    {ControlKind::kPushButton, main_ids::kKill, "Kill", 0, 222, 99, 27, 14},
};

}  // namespace

// The window is 257 by 119, and the controls above nearly fill it: the text list ends at x 253
// (197 + 56), the help button at 255 and the selector group at y 114 (87 + 27). The character
// picker runs from y 79 to 205, beyond the window, because a combo box's height in such a template
// counts its opened list. The Key group ends at y 98 (65 + 33), one unit above the Make Map
// Selector button. The three check boxes have no text and share the one "S  C  A" caption, so they
// depend on their own names, Shift, Ctrl and Alt, to be told apart.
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
