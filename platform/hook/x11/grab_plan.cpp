/*
 * Turns a GrabSet into key grabs, and X modifier states into the hook's modifiers. PlanGrabs walks
 * the PC key table and takes the X states of each listed combination from GrabStates;
 * ReadModifiers goes the other way, from a state to the hook's view. Both treat Caps Lock as a
 * kind of Shift and AltGr as Ctrl with Alt, so a change to either rule belongs in both.
 */
#include "platform/hook/x11/grab_plan.h"

#include <algorithm>

#include "hooklib/core/key_rules.h"
#include "platform/hook/keys/pc_keys.h"

namespace zelta::hook {

namespace {

constexpr unsigned kEvdevToX = 8;

// A passive grab matches its modifier state exactly, so each lock combination needs its own entry.
// A lock mask of 0 yields duplicates, which GrabStates removes.
void AddWithLocks(std::vector<unsigned>& out, unsigned state, const ModifierMasks& masks) {
    for (unsigned num : {0u, masks.num_lock}) {
        for (unsigned scroll : {0u, masks.scroll_lock}) out.push_back(state | num | scroll);
    }
}

}  // namespace

HookModifiers ReadModifiers(unsigned state, const ModifierMasks& masks) {
    HookModifiers mods;
    mods.shift = (state & masks.shift) != 0;
    mods.caps_lock = (state & masks.lock) != 0;
    bool altgr = masks.level3 != 0 && (state & masks.level3) != 0;
    mods.control = (state & masks.control) != 0 || altgr;
    mods.alt = (masks.alt != 0 && (state & masks.alt) != 0) || altgr;
    return mods;
}

std::vector<unsigned> GrabStates(unsigned index, const ModifierMasks& masks) {
    std::vector<unsigned> shift_states{0};
    if (index & kModifierShift) shift_states = {masks.shift, masks.lock, masks.shift | masks.lock};

    std::vector<unsigned> other_states;
    bool control = index & kModifierControl;
    bool alt = index & kModifierAlt;
    if (alt && masks.alt == 0 && masks.level3 == 0) return {};  // Alt cannot be held
    unsigned plain = (control ? masks.control : 0u) | (alt ? masks.alt : 0u);
    // Without an Alt mask, plain would lack Alt, and Ctrl+Alt would grab the key with Ctrl alone;
    // only the AltGr states remain then.
    if (!alt || masks.alt != 0) other_states.push_back(plain);
    // With control 4, alt 8 and level3 0x80, plain is 0xC and this adds 0x80, 0x84, 0x88 and 0x8C.
    if (control && alt && masks.level3 != 0 && masks.level3 != masks.alt) {
        for (unsigned extra : {0u, masks.control, masks.alt, masks.control | masks.alt}) {
            other_states.push_back(masks.level3 | extra);
        }
    }

    std::vector<unsigned> states;
    for (unsigned shift : shift_states) {
        for (unsigned other : other_states) AddWithLocks(states, shift | other, masks);
    }
    // unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(states.begin(), states.end());
    states.erase(std::unique(states.begin(), states.end()), states.end());
    return states;
}

std::vector<KeyGrab> PlanGrabs(const GrabSet& grabs, const ModifierMasks& masks) {
    std::vector<KeyGrab> plan;
    if (grabs.silent && !grabs.all_keys) return plan;
    for (const keys::PcKey& key : keys::AllKeys()) {
        if (HookAlwaysPasses(key.virtual_key)) continue;
        // Keycodes are one byte: evdev 247 becomes 255, while 248 would wrap to 0 in the cast
        // below.
        if (key.evdev + kEvdevToX > 255) continue;
        KeyGrab grab;
        grab.keycode = static_cast<std::uint8_t>(key.evdev + kEvdevToX);
        grab.scan = key.scan;
        if (grabs.all_keys) {
            grab.any_modifier = true;
        } else {
            for (unsigned index = 0; index < kModifierCount; ++index) {
                if (!grabs.HasCombo(key.scan, index)) continue;
                for (unsigned state : GrabStates(index, masks)) {
                    grab.states.push_back(state);
                    grab.state_index.push_back(index);
                }
            }
            if (grab.states.empty()) continue;
        }
        plan.push_back(std::move(grab));
    }
    return plan;
}

}  // namespace zelta::hook
