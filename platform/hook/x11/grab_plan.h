// Which passive grabs the X11 backend holds for a GrabSet, and how an X
// modifier state reads as the hook's Shift, Ctrl, Alt and Caps Lock. Pure; no
// X connection needed; thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "hooklib/core/key_rules.h"
#include "platform/hook/host.h"

namespace zelta::hook {

// The X modifier masks that matter, as the server's modifier map assigns them.
// A mask of 0 means the map has no such modifier.
struct ModifierMasks {
    unsigned shift = 1u << 0;    // ShiftMask
    unsigned lock = 1u << 1;     // LockMask (Caps Lock)
    unsigned control = 1u << 2;  // ControlMask
    unsigned alt = 0;            // the ModN of Alt_L / Alt_R / Meta_L
    unsigned num_lock = 0;       // the ModN of Num_Lock
    unsigned scroll_lock = 0;    // the ModN of Scroll_Lock
    unsigned level3 = 0;         // the ModN of ISO_Level3_Shift / Mode_switch (AltGr)

    bool operator==(const ModifierMasks&) const = default;
};

// The hook's view of a modifier state. AltGr counts as Ctrl and Alt.
struct HookModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool caps_lock = false;

    // Modifier index as the hook builds it: Caps Lock counts as Shift.
    unsigned index() const {
        return ((shift || caps_lock) ? kModifierShift : 0u) | (control ? kModifierControl : 0u) |
               (alt ? kModifierAlt : 0u);
    }
};

HookModifiers ReadModifiers(unsigned state, const ModifierMasks& masks);

// Every X modifier state in which the hook sees modifier index `index`,
// restricted to Shift, Lock, Control, Alt, AltGr, Num Lock and Scroll Lock:
// with Shift in the index, Shift, Caps Lock or both; with Ctrl and Alt, also
// AltGr; each with every combination of Num Lock and Scroll Lock. Sorted, no
// duplicates. Other modifiers (Super, Hyper) are never included: a key pressed
// with them is left to the desktop.
std::vector<unsigned> GrabStates(unsigned index, const ModifierMasks& masks);

// One XIGrabKeycode request.
struct KeyGrab {
    std::uint8_t keycode = 0;           // X keycode
    std::uint8_t scan = 0;              // its scan byte
    bool any_modifier = false;          // the whole key, whatever the modifiers
    std::vector<unsigned> states;       // else: exactly these modifier states
    std::vector<unsigned> state_index;  // hook modifier index of each state
};

// The grabs for grabs: nothing when silent and not all_keys; every key of the
// PC table with any modifier when all_keys; otherwise the listed combinations.
// Keys whose virtual key the hook always passes on (HookAlwaysPasses)
// are never grabbed. X keycodes are evdev codes + 8.
std::vector<KeyGrab> PlanGrabs(const GrabSet& grabs, const ModifierMasks& masks);

}  // namespace zelta::hook
