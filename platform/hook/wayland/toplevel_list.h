// Which top-level window has the focus, from what a wlroots compositor tells
// of every client's windows (zwlr_foreign_toplevel_handle_v1): each window's
// app id and whether it is activated. A window's events are double-buffered:
// they hold from its next done, as the protocol says, so a change of focus
// that the compositor sends as two windows' events is seen whole.
//
// Several windows activated at once (two seats, a compositor that keeps a
// parent activated beside its dialog): the one activated last has the focus.
//
// Thread safety: none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelta::hook::wayland {

struct FocusedToplevel {
    bool any = false;    // some window is activated
    std::string app_id;  // its app id; "" when it gave none
    bool operator==(const FocusedToplevel&) const = default;
};

class ToplevelList {
  public:
    using Id = std::uint32_t;

    // A new window, not activated, without an app id until its first done.
    void Add(Id id);
    // Pending until Done(id). Unknown ids are ignored.
    void SetAppId(Id id, std::string_view app_id);
    void SetActivated(Id id, bool activated);
    // The window's pending events now hold.
    void Done(Id id);
    // The window is gone.
    void Remove(Id id);

    FocusedToplevel Focused() const;

  private:
    struct Window {
        Id id = 0;
        std::string app_id;
        std::string pending_app_id;
        bool activated = false;
        bool pending_activated = false;
        std::uint64_t activated_at = 0;  // when it last became activated
    };
    Window* Find(Id id);

    std::vector<Window> windows_;
    std::uint64_t activations_ = 0;
};

}  // namespace zelta::hook::wayland
