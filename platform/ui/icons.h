// The program's icons by resource name ("MAIN", "XDEADKEY"). The resources
// library puts each into Qt's resource system as ":/icons/NAME.xpm".
#pragma once

#include <QIcon>
#include <string_view>

namespace zelta::ui {

// LoadIcon: a null icon when there is none of that name.
QIcon LoadIcon(std::string_view name);

}  // namespace zelta::ui
