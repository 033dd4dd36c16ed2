/*
 * Decides what becomes of each key event and how long a keyboard stays held. Settle and
 * SettlePhysicalRelease compute the next fate and output without storing anything. KeyboardHolds
 * keeps one entry per device: OnKey starts and extends a hold, NextEnd and Due tell when it is
 * over, and Ended must then record the serial by which OnKey recognises late events.
 */
#include "platform/hook/x11/key_fate.h"

#include <algorithm>

namespace zelta::hook {

bool ReachesHook(KeyFate fate, KeyPhase phase) {
    return !(phase == KeyPhase::kRepeat && fate == KeyFate::kPassed);
}

KeyStep Settle(KeyFate fate, KeyPhase phase, bool swallowed) {
    switch (phase) {
        case KeyPhase::kRepeat:
            if (fate != KeyFate::kNone) return {fate, KeyOutput::kNothing};
            [[fallthrough]];
        case KeyPhase::kPress:
            if (swallowed) return {KeyFate::kSwallowed, KeyOutput::kNothing};
            return {KeyFate::kPassed, KeyOutput::kPress};
        case KeyPhase::kRelease:
            break;
    }
    // A release with no recorded press also gives kRelease; only a swallowed key stays silent.
    return {KeyFate::kNone,
            fate == KeyFate::kSwallowed ? KeyOutput::kNothing : KeyOutput::kRelease};
}

KeyStep SettlePhysicalRelease(KeyFate fate) {
    if (fate == KeyFate::kSwallowed) return {fate, KeyOutput::kNothing};
    return {KeyFate::kNone, KeyOutput::kRelease};
}

// Device 0 marks a free entry, so Find(0) looks for room; callers with a real device rule out 0
// first.
KeyboardHolds::Hold* KeyboardHolds::Find(int device) {
    for (Hold& hold : holds_) {
        if (hold.device == device) return &hold;
    }
    return nullptr;
}

const KeyboardHolds::Hold* KeyboardHolds::Find(int device) const {
    for (const Hold& hold : holds_) {
        if (hold.device == device) return &hold;
    }
    return nullptr;
}

HoldStep KeyboardHolds::OnKey(int device, std::uint8_t keycode, KeyPhase phase,
                              unsigned long serial, Clock::time_point now) {
    // Keycode 200 is bit 8 of word 3: 200 & 63 is 8 and 200 >> 6 is 3.
    std::uint64_t bit = 1ull << (keycode & 63);
    Hold* hold = device != 0 ? Find(device) : nullptr;
    if (hold == nullptr || !hold->active) {
        // Through the passive grabs, which froze the keyboard, unless the
        // server sent it through the hold that has ended since.
        bool frozen = hold == nullptr || serial >= hold->end_serial;
        // With end_serial 500, an event of serial 499 came through the ended hold and needs no
        // thaw; one of 500 does.
        if (phase == KeyPhase::kRelease) return {false, frozen};
        if (hold == nullptr) hold = Find(0);
        if (hold == nullptr) return {false, frozen};  // no room: only thaw
        *hold = Hold{};
        hold->device = device;
        hold->active = true;
        hold->down[keycode >> 6] |= bit;
        return {true, frozen};
    }
    if (phase != KeyPhase::kRelease) {
        hold->down[keycode >> 6] |= bit;
        // A key pressed during the linger calls off the pending end.
        hold->ends = Clock::time_point::max();
        return {};
    }
    hold->down[keycode >> 6] &= ~bit;
    bool any = std::any_of(hold->down.begin(), hold->down.end(),
                           [](std::uint64_t word) { return word != 0; });
    // A release of a key held from before the hold also gets here, and restarts the linger if no
    // other key is down.
    if (!any) hold->ends = now + kLinger;
    return {};
}

int KeyboardHolds::Due(Clock::time_point now) const {
    for (const Hold& hold : holds_) {
        if (hold.device != 0 && hold.active && now >= hold.ends) return hold.device;
    }
    return 0;
}

void KeyboardHolds::Ended(int device, unsigned long serial) {
    Hold* hold = device != 0 ? Find(device) : nullptr;
    if (hold == nullptr) return;
    *hold = Hold{};
    // The device stays in the entry, so the next OnKey finds end_serial; the entry is freed by
    // Forget or Clear.
    hold->device = device;
    hold->end_serial = serial;
}

KeyboardHolds::Clock::time_point KeyboardHolds::NextEnd() const {
    Clock::time_point next = Clock::time_point::max();
    for (const Hold& hold : holds_) {
        if (hold.device != 0 && hold.active) next = std::min(next, hold.ends);
    }
    return next;
}

bool KeyboardHolds::held(int device) const {
    const Hold* hold = device != 0 ? Find(device) : nullptr;
    return hold != nullptr && hold->active;
}

void KeyboardHolds::Forget(int device) {
    if (Hold* hold = device != 0 ? Find(device) : nullptr) *hold = Hold{};
}

}  // namespace zelta::hook
