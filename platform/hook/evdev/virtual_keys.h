// What the virtual keyboard holds: which keys are down on it and whether the
// system's Caps Lock is on. Every event to the virtual keyboard goes through
// here, so that nothing is pressed twice, nothing released that is not down,
// and everything can be released at the end.
//
// Thread safety: none; the backend's thread only, except caps_lock_on(),
// which other threads may read.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/hook/evdev/device_io.h"

namespace zelta::hook::evdev {

class VirtualKeys {
  public:
    explicit VirtualKeys(VirtualKeyboard& keyboard) : keyboard_(keyboard) {}

    // Presses the key unless it is down already.
    void Press(std::uint16_t code);
    // Releases the key if it is down.
    void Release(std::uint16_t code);
    // An auto-repeat of a key that is down; a press when it is not.
    void Repeat(std::uint16_t code);
    // One whole keystroke: a key that is down already (the user holds it) is
    // let go first, since pressing it again would do nothing. It stays up.
    void Tap(std::uint16_t code) {
        Release(code);
        Press(code);
        Release(code);
    }
    bool IsDown(std::uint16_t code) const { return down_.test(code); }
    // The number of key events sent so far.
    std::uint64_t sent() const { return sent_; }
    // Releases every key that is down, in rising code order.
    void ReleaseAll();

    // The system's Caps Lock state: toggled by each Caps Lock press we emit,
    // corrected by the lights the system sets.
    bool caps_lock_on() const { return caps_lock_.load(std::memory_order_relaxed); }
    void SetCapsLock(bool on) { caps_lock_.store(on, std::memory_order_relaxed); }

  private:
    VirtualKeyboard& keyboard_;
    KeyBits down_;
    std::uint64_t sent_ = 0;
    std::atomic<bool> caps_lock_{false};
};

}  // namespace zelta::hook::evdev
