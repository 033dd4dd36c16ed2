// Collects the notifications a control reports.
#pragma once

#include <utility>
#include <vector>

#include "platform/ui/control.h"

namespace zelta::ui {

struct NotificationRecorder {
    std::vector<std::pair<int, int>> seen;  // id, code

    void Attach(Control& control) {
        control.SetNotifier([this](int id, int code) { seen.emplace_back(id, code); });
    }
    int Count(int code) const {
        int n = 0;
        for (const auto& [id, seen_code] : seen) n += seen_code == code;
        return n;
    }
};

}  // namespace zelta::ui
