// The template tables, each defined in the file named after its dialog.
#pragma once

#include "platform/ui/dialog_template.h"

namespace zelta::resources {

extern const ui::DialogTemplate kMainTemplate;
extern const ui::DialogTemplate kMapToolTemplate;
extern const ui::DialogTemplate kAskNameTemplate;
extern const ui::DialogTemplate kAskListTemplate;
extern const ui::DialogTemplate kSettingsTemplate;
extern const ui::DialogTemplate kAskDeadTemplate;
extern const ui::DialogTemplate kMessageBoxTemplate;
extern const ui::DialogTemplate kInfoBoxTemplate;
extern const ui::DialogTemplate kFontTemplate;
extern const ui::DialogTemplate kAppRulesTemplate;
extern const ui::DialogTemplate kAppRuleTemplate;

}  // namespace zelta::resources
