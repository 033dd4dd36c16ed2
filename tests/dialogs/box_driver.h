// Acts on a box once its modal loop runs: the box functions return only when
// the box has ended.
#pragma once

#include <QTimer>
#include <functional>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/window_ops.h"

namespace zelta {

// Runs action with the open dialog of that template (nullptr when none is
// open) as soon as the next modal loop runs.
inline void WhenOpen(const char* template_name, std::function<void(ui::Dialog*)> action) {
    QTimer::singleShot(0, [template_name, action] { action(ui::FindDialog(template_name)); });
}

}  // namespace zelta
