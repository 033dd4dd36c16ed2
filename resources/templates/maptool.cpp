// MAPTOOL: the map tool, and its two name prompts ASKNAME and ASKLIST.
#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

using ui::ControlKind;
using namespace ui::style;

// Used by the three templates at the end, which so keep the same frame.
constexpr ui::StyleBits kPromptFrame = ui::window_style::kPopup | ui::window_style::kCaption |
                                       ui::window_style::kSysMenu | ui::window_style::kModalFrame;

// The numbers are the ids in maptool_ids and must change together with them: 105 is kNewMap, 201
// is kMapList. < Back carries 1, the id that OK has in the two prompts, so a handler must know
// which dialog a command with id 1 came from.
constexpr ui::ControlTemplate kMapToolControls[] = {
    {ControlKind::kPushButton, 105, "New Map", kTabStop, 84, 6, 50, 14},
    {ControlKind::kPushButton, 106, "Remove", kTabStop, 84, 22, 50, 14},
    {ControlKind::kPushButton, 101, "Import", kTabStop, 84, 38, 50, 14},
    {ControlKind::kPushButton, 102, "Export", kTabStop, 84, 54, 50, 14},
    {ControlKind::kPushButton, 103, "Rename", kTabStop, 84, 70, 50, 14},
    {ControlKind::kPushButton, 104, "Copy", kTabStop, 84, 86, 50, 14},
    {ControlKind::kListBox, 201, "", kBorder | kVScroll | kTabStop, 11, 8, 64, 74},
    {ControlKind::kPushButton, 1, "< Back", kTabStop, 9, 86, 33, 14},
};

// Ids need to be unique within one dialog and not across dialogs: 101 is the prompt here and
// Import in MAPTOOL. OK carries kDefault, < Back does not.
constexpr ui::ControlTemplate kAskNameControls[] = {
    {ControlKind::kStatic, 101, "", 0, 4, 3, 105, 17},
    {ControlKind::kEdit, 102, "", kBorder | kTabStop, 7, 25, 64, 11},
    {ControlKind::kPushButton, 1, "OK", kDefault | kTabStop, 112, 6, 43, 14},
    {ControlKind::kPushButton, 2, "< Back", kTabStop, 112, 26, 42, 14},
};

// Here 102 is a list box, while in ASKNAME it is an edit field, so code shared by the prompts
// cannot treat that id alike in both.
constexpr ui::ControlTemplate kAskListControls[] = {
    {ControlKind::kStatic, 101, "Text", 0, 7, 4, 140, 8},
    {ControlKind::kListBox, 102, "", kBorder | kSorted | kVScroll | kTabStop, 9, 18, 71, 51},
    {ControlKind::kPushButton, 1, "OK", kDefault | kTabStop, 92, 34, 50, 14},
    {ControlKind::kPushButton, 2, "< Back", kTabStop, 92, 54, 50, 14},
};

}  // namespace

// Width 141 leaves 7 units right of the button column, which ends at 134 (84 + 50).
const ui::DialogTemplate kMapToolTemplate = {
    "MAPTOOL",       nullptr, "Mirla - Maptool", kPromptFrame, 31, 37, 141, 108,
    "MS Sans Serif", 8,       kMapToolControls,
};

// The width of 160 is set by OK, which ends at 155 (112 + 43).
const ui::DialogTemplate kAskNameTemplate = {
    "ASKNAME",       nullptr, "Mirla - Maptool", kPromptFrame, 27, 37, 160, 46,
    "MS Sans Serif", 8,       kAskNameControls,
};

// The buttons end at x 142 (92 + 50) of 149. ASKLIST is the lookup key and is compared exactly.
const ui::DialogTemplate kAskListTemplate = {
    "ASKLIST",       nullptr, "Mirla - Maptool", kPromptFrame, 28, 36, 149, 77,
    "MS Sans Serif", 8,       kAskListControls,
};

}  // namespace zelta::resources
