/*
 * Keeps each window's staged and current state and picks the focus from the current one. SetAppId
 * and SetActivated write the staged half, Done copies it over, and Focused reads only what Done
 * has copied.
 */
#include "platform/hook/wayland/toplevel_list.h"

#include <algorithm>
#include <utility>

namespace zelta::hook::wayland {

// The pointer holds only until windows_ next grows or shrinks.
ToplevelList::Window* ToplevelList::Find(Id id) {
    auto at = std::find_if(windows_.begin(), windows_.end(),
                           [id](const Window& window) { return window.id == id; });
    return at == windows_.end() ? nullptr : &*at;
}

void ToplevelList::Add(Id id) {
    if (Find(id) != nullptr) return;
    Window window;
    window.id = id;
    windows_.push_back(std::move(window));
}

void ToplevelList::SetAppId(Id id, std::string_view app_id) {
    if (Window* window = Find(id)) window->pending_app_id = app_id;
}

void ToplevelList::SetActivated(Id id, bool activated) {
    if (Window* window = Find(id)) window->pending_activated = activated;
}

void ToplevelList::Done(Id id) {
    Window* window = Find(id);
    if (window == nullptr) return;
    window->app_id = window->pending_app_id;
    // Only a change from inactive to activated takes a new number. If A got 1 and B got 2, another
    // done for the still activated A leaves it at 1 and B keeps the focus; once B is deactivated,
    // A has it again.
    if (window->pending_activated && !window->activated) window->activated_at = ++activations_;
    window->activated = window->pending_activated;
}

void ToplevelList::Remove(Id id) {
    std::erase_if(windows_, [id](const Window& window) { return window.id == id; });
}

FocusedToplevel ToplevelList::Focused() const {
    const Window* focused = nullptr;
    for (const Window& window : windows_) {
        if (window.activated &&
            (focused == nullptr || window.activated_at > focused->activated_at)) {
            focused = &window;
        }
    }
    if (focused == nullptr) return {};
    return FocusedToplevel{.any = true, .app_id = focused->app_id};
}

}  // namespace zelta::hook::wayland
