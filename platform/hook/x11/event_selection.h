// What the X11 backend asks of the X server, on which devices, and when it
// must ask again. Pure; no X connection needed.
//
// Selected once, on the root window, when the backend's thread starts:
// - XI_HierarchyChanged from every device: keyboards come and go, so the
//   physical keyboards are listed again and grabbed anew.
// - XI_RawKeyRelease from the master devices: raw releases arrive whatever
//   grab is active and name the device, so they tell when a physical key
//   goes up past the grabs (key_fate.h).
// - The XKB map notification of the core keyboard, when the server has XKB
//   (the core MappingNotify does not reach an XKB client): a new layout is
//   read again once kMappingDebounce has passed without another.
// Grabbed on each physical keyboard (IsPhysicalKeyboard): synchronous passive
// key grabs for key press and release (a grabbed press freezes the keyboard
// until the backend has taken it: KeyboardHolds, key_fate.h), as grab_plan.h
// plans them, changed one key at a
// time (DiffGrabs). The grabs are applied again kGrabDebounce after the hook's
// first change from another thread, at once after a change made while a
// keystroke is handled (a dead key needs its follow-up key), and at once after
// a change of devices, when the keyboards are listed again first. A new
// layout that moves the modifier bits plans the grabs again; grabs are by key
// code and otherwise survive it.
// Spare key codes for the characters the maps may type (typist.h) are bound
// when those characters change or a new layout has been read, but never
// before kFirstBindDelay after the start: each binding is a change of the
// keyboard mapping that every client, the window manager too, reads again,
// and a program that starts with its window would wait for that. A text
// typed sooner binds its own characters.
//
// Thread safety: none. The X11 backend keeps its SelectionSchedule under its
// lock, since the hook's thread reports changed grabs.
#pragma once

#include <chrono>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/hook/x11/grab_plan.h"

namespace zelta::hook {

// Whether an XInput device is a physical keyboard to grab: an enabled slave
// keyboard that is not an XTEST device (those carry what Mirla types).
bool IsPhysicalKeyboard(bool slave_keyboard, bool enabled, std::string_view name);

// One key of one device, as grabbed.
struct GrabKey {
    int device = 0;
    unsigned keycode = 0;
    bool operator<(const GrabKey& other) const {
        return device != other.device ? device < other.device : keycode < other.keycode;
    }
    bool operator==(const GrabKey&) const = default;
};

// What the server granted for one GrabKey.
struct HeldGrab {
    bool any_modifier = false;
    std::vector<unsigned> states;
    bool operator==(const HeldGrab&) const = default;
};

// The requests that take the held grabs to the plan on every keyboard: the
// grabs to let go of first (missing from the plan, or held otherwise than it
// says, also when the server granted only part of it), then those to make.
// Each list is in GrabKey order; the pointers point into plan.
struct GrabChanges {
    std::vector<GrabKey> ungrab;
    std::vector<std::pair<GrabKey, const KeyGrab*>> grab;
};
GrabChanges DiffGrabs(const std::map<GrabKey, HeldGrab>& held, const std::vector<int>& keyboards,
                      const std::vector<KeyGrab>& plan);

// When the backend must apply its selection again, and how long its loop may
// sleep.
class SelectionSchedule {
  public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;

    // Bursts of changes cost one re-grab, one re-reading of the layout.
    static constexpr auto kGrabDebounce = std::chrono::milliseconds(20);
    static constexpr auto kMappingDebounce = std::chrono::milliseconds(150);
    static constexpr auto kFirstBindDelay = std::chrono::milliseconds(600);

    struct Work {
        bool grabs = false;    // apply the grabs (after listing the keyboards, if due)
        bool mapping = false;  // read the keyboard mapping again
        bool bind = false;     // bind spare key codes for the maps' characters
        bool operator==(const Work&) const = default;
    };

    // The backend's thread starts: list the keyboards and grab what is wanted
    // (even when it was set before), at once; no new layout is pending.
    void Start(Time now);
    // The hook changed the grabs; at_once when it did so while a keystroke
    // was being handled.
    void GrabsChanged(Time now, bool at_once);
    void DevicesChanged() { devices_changed_ = true; }
    void MappingChanged(Time now);
    // The characters to bind spare codes for changed, or the layout was read
    // again: bind them now, or kFirstBindDelay after Start if that is later.
    void BindingChanged(Time now);

    // Whether the grabs must be applied before the next keystroke goes on.
    bool GrabsAtOnce() const { return grabs_changed_ && grabs_at_once_; }
    // What is due at now.
    Work DueAt(Time now) const;
    // What is due at now, counting the layout and the binding as done.
    Work TakeDue(Time now);
    // The grabs were applied: nothing is pending for them until the next
    // change.
    void GrabsApplied();
    // Whether the keyboards must be listed again; true once per change.
    bool TakeDevicesChanged();
    // The earliest time at which DueAt will name some work; now or earlier
    // when some is due already, Time::max() when nothing is pending (the
    // loop then sleeps until an event comes).
    Time NextDeadline(Time now) const;

  private:
    bool grabs_changed_ = false;
    bool grabs_at_once_ = false;
    Time grabs_due_{};
    bool devices_changed_ = false;
    bool mapping_changed_ = false;
    Time mapping_due_{};
    Time started_{};
    bool binding_changed_ = false;
    Time binding_due_{};
};

}  // namespace zelta::hook
