// MAPTOOL: the map tool, and its two name prompts ASKNAME and ASKLIST.
#include "resources/ids/map_tool_ids.h"
#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

using ui::ControlKind;
using ui::kNoId;
using namespace ui::style;

// The one frame for the map tool and both prompts; a bit added here changes all three windows.
constexpr ui::StyleBits kPromptFrame = ui::window_style::kPopup | ui::window_style::kCaption |
                                       ui::window_style::kSysMenu | ui::window_style::kModalFrame;

// The right column steps by 16 units with buttons 14 high, from New Map at y 6 to Copy at 86,
// which ends at 100 of the window's 108; another button in that column would need a taller window.
// The bottom row is tight as well: < Back covers x 9 to 42, Rules 46 to 79, and Copy begins at 84.
// New Map is the first tab stop in the table, ahead of the list.
constexpr ui::ControlTemplate kMapToolControls[] = {
    {ControlKind::kPushButton, maptool_ids::kNewMap, "New Map", kTabStop, 84, 6, 50, 14},
    {ControlKind::kPushButton, maptool_ids::kRemove, "Remove", kTabStop, 84, 22, 50, 14},
    {ControlKind::kPushButton, maptool_ids::kImport, "Import", kTabStop, 84, 38, 50, 14},
    {ControlKind::kPushButton, maptool_ids::kExport, "Export", kTabStop, 84, 54, 50, 14},
    {ControlKind::kPushButton, maptool_ids::kRename, "Rename", kTabStop, 84, 70, 50, 14},
    {ControlKind::kPushButton, maptool_ids::kCopy, "Copy", kTabStop, 84, 86, 50, 14},
    {ControlKind::kListBox, maptool_ids::kMapList, "", kBorder | kVScroll | kTabStop, 11, 8, 64, 74,
     kNoId, "Maps"},
    {ControlKind::kPushButton, maptool_ids::kBack, "< Back", kTabStop, 9, 86, 33, 14},
    // Beside < Back, in the room left of Copy: the other controls keep their places.
    {ControlKind::kPushButton, maptool_ids::kRules, "Rules", kTabStop, 46, 86, 33, 14},
};

// The prompt is empty here and has an id, so that one template can serve different questions with
// the text set at run time. The text has room for 105 by 17 units, ending at x 109 just before the
// buttons at 112; a longer question needs a wider static and window.
constexpr ui::ControlTemplate kAskNameControls[] = {
    {ControlKind::kStatic, askname_ids::kPrompt, "", 0, 4, 3, 105, 17, askname_ids::kName,
     "Prompt"},
    {ControlKind::kEdit, askname_ids::kName, "", kBorder | kTabStop, 7, 25, 64, 11, kNoId, "Name"},
    {ControlKind::kPushButton, askname_ids::kOk, "OK", kDefault | kTabStop, 112, 6, 43, 14},
    {ControlKind::kPushButton, askname_ids::kBack, "< Back", kTabStop, 112, 26, 42, 14},
};

// The list is kSorted, so a row's number need not match the order in which names were added; go by
// the row's text. OK and < Back have ids 1 and 2, the same as in ASKNAME.
constexpr ui::ControlTemplate kAskListControls[] = {
    {ControlKind::kStatic, asklist_ids::kPrompt, "Text", 0, 7, 4, 140, 8, asklist_ids::kNames},
    {ControlKind::kListBox, asklist_ids::kNames, "", kBorder | kSorted | kVScroll | kTabStop, 9, 18,
     71, 51},
    {ControlKind::kPushButton, asklist_ids::kOk, "OK", kDefault | kTabStop, 92, 34, 50, 14},
    {ControlKind::kPushButton, asklist_ids::kBack, "< Back", kTabStop, 92, 54, 50, 14},
};

}  // namespace

// All three windows have the same caption, so it cannot tell them apart; the template name can.
const ui::DialogTemplate kMapToolTemplate = {
    "MAPTOOL",       nullptr, "Mirla - Maptool", kPromptFrame, 31, 37, 141, 108,
    "MS Sans Serif", 8,       kMapToolControls,
};

// Height 46 leaves 6 units below < Back, which ends at y 40 (26 + 14).
const ui::DialogTemplate kAskNameTemplate = {
    "ASKNAME",       nullptr, "Mirla - Maptool", kPromptFrame, 27, 37, 160, 46,
    "MS Sans Serif", 8,       kAskNameControls,
};

// The list ends at y 69 (18 + 51) and < Back at 68, within the height of 77.
const ui::DialogTemplate kAskListTemplate = {
    "ASKLIST",       nullptr, "Mirla - Maptool", kPromptFrame, 28, 36, 149, 77,
    "MS Sans Serif", 8,       kAskListControls,
};

}  // namespace zelta::resources
