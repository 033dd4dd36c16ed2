// The editor's dialog templates by name: "MAIN", "MAPTOOL", "SETTINGS",
// "ASKDEAD", "ASKNAME", "ASKLIST", "DLG_MBOX", "DLG_INFOBOX", "DLG_FONT",
// "APPRULES", "APPRULE".
// Controls are addressed by the ids the templates give them.
#pragma once

#include <string_view>

#include "platform/ui/dialog_template.h"

namespace zelta::resources {

// The template of that name (exact, upper case), or nullptr.
const ui::DialogTemplate* FindTemplate(std::string_view name);

// The same for a name that exists. REQUIRES: FindTemplate(name) is not null
// (an unknown name is a fault of the program and aborts it).
const ui::DialogTemplate& Template(std::string_view name);

}  // namespace zelta::resources
