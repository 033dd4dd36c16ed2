// APPRULES: the dialog "Application rules", and its prompt for one rule,
// APPRULE.
#include "resources/ids/app_rules_ids.h"
#include "resources/templates/all.h"

namespace zelta::resources {
namespace {

using ui::ControlKind;
using ui::kNoId;
using namespace ui::style;

// Shared by both dialogs below, so a change here alters the frame of APPRULES and APPRULE
// together.
constexpr ui::StyleBits kPromptFrame = ui::window_style::kPopup | ui::window_style::kCaption |
                                       ui::window_style::kSysMenu | ui::window_style::kModalFrame;

// The list first, so that it takes the keyboard; the buttons beside it.
constexpr ui::ControlTemplate kAppRulesControls[] = {
    {ControlKind::kStatic, -1, "Rules, the first that matches wins:", 0, 7, 4, 150, 8,
     apprules_ids::kRuleList},
    {ControlKind::kListBox, apprules_ids::kRuleList, "",
     kBorder | kVScroll | kTabStop | kUseTabStops | kNotify | kNoIntegralHeight, 7, 14, 150, 84},
    {ControlKind::kStatic, apprules_ids::kProblem, "", 0, 7, 101, 150, 26, kNoId, "Problem"},
    {ControlKind::kPushButton, apprules_ids::kAdd, "Add", kTabStop, 164, 14, 50, 14},
    {ControlKind::kPushButton, apprules_ids::kChange, "Change", kTabStop, 164, 30, 50, 14},
    {ControlKind::kPushButton, apprules_ids::kRemove, "Remove", kTabStop, 164, 46, 50, 14},
    {ControlKind::kPushButton, apprules_ids::kMoveUp, "Move up", kTabStop, 164, 62, 50, 14},
    {ControlKind::kPushButton, apprules_ids::kMoveDown, "Move down", kTabStop, 164, 78, 50, 14},
    {ControlKind::kPushButton, apprules_ids::kBack, "< Back", kTabStop, 164, 112, 50, 14},
};

// The pattern field is the first tab stop in the table, so it takes the keyboard when the prompt
// opens. The pick note starts empty and has an id so that its text can be set at run time; the
// plain labels have -1 and point to their field by its id instead. Fields and note end at x 156
// (44 + 112 and 7 + 149), which leaves 8 units before the buttons at 164. The map box's height of
// 80 reaches from y 58 to 138, past the window's 78: as usual in Windows dialog templates, a combo
// box's height counts its opened list.
constexpr ui::ControlTemplate kAppRuleControls[] = {
    {ControlKind::kStatic, -1, "Pattern:", 0, 7, 7, 34, 8, apprule_ids::kPattern},
    {ControlKind::kEdit, apprule_ids::kPattern, "", kBorder | kHScroll | kTabStop, 44, 5, 112, 12},
    {ControlKind::kPushButton, apprule_ids::kPick, "Next window you focus", kTabStop, 44, 21, 112,
     14},
    {ControlKind::kStatic, apprule_ids::kPickNote, "", 0, 7, 38, 149, 18, kNoId,
     "Next window you focus"},
    {ControlKind::kStatic, -1, "Map:", 0, 7, 60, 34, 8, apprule_ids::kMap},
    {ControlKind::kComboBox, apprule_ids::kMap, "", kVScroll | kTabStop, 44, 58, 112, 80},
    {ControlKind::kPushButton, apprule_ids::kOk, "OK", kDefault | kTabStop, 164, 5, 50, 14},
    {ControlKind::kPushButton, apprule_ids::kBack, "< Back", kTabStop, 164, 23, 50, 14},
};

}  // namespace

// The first string is the key that FindTemplate compares, so it must stay as callers write it. The
// size follows the controls: the buttons end at x 214 (164 + 50) of 221, and the problem text at y
// 127 (101 + 26) of 132. A longer list needs the problem text, < Back and this height moved along.
const ui::DialogTemplate kAppRulesTemplate = {
    "APPRULES",      nullptr, "Mirla - Application rules", kPromptFrame, 20, 20, 221, 132,
    "MS Sans Serif", 8,       kAppRulesControls,
};

// Starts 4 units right of and 10 below the position given for APPRULES, so the two differ in place
// when opened from the same origin.
const ui::DialogTemplate kAppRuleTemplate = {
    "APPRULE",       nullptr, "Mirla - Application rule", kPromptFrame, 24, 30, 221, 78,
    "MS Sans Serif", 8,       kAppRuleControls,
};

}  // namespace zelta::resources
