// A US PC keyboard in software: virtual-key codes for scan codes, held
// modifiers and the Caps Lock toggle, and the key data word of each event.
#pragma once

#include <cstdint>

namespace zelta::cli {

// The virtual-key code a US keyboard gives the key, 255 for one it lacks.
std::uint16_t UsVirtualKey(std::uint8_t scan, bool extended);

class SimulatedKeyboard {
  public:
    struct Event {
        std::uint16_t virtual_key;
        std::uint32_t key_data;
    };

    // Updates the held keys and returns the event's key data.
    // REQUIRES: scan in 1 to 127.
    Event Press(std::uint8_t scan, bool extended, std::uint16_t virtual_key);
    Event Release(std::uint8_t scan, bool extended, std::uint16_t virtual_key);

    // GetKeyState's results for Shift, Ctrl, Alt and Caps Lock as they are now.
    std::int16_t ShiftState() const { return shift_ != 0 ? -128 : 0; }
    std::int16_t ControlState() const { return control_ != 0 ? -128 : 0; }
    std::int16_t MenuState() const { return alt_ != 0 ? -128 : 0; }
    std::int16_t CapitalState() const;

  private:
    std::uint32_t KeyData(std::uint8_t scan, bool extended, bool up) const;
    // One bit per held key: scan + 128 for extended keys.
    bool held_[256] = {};
    unsigned shift_ = 0, control_ = 0, alt_ = 0;
    bool caps_on_ = false, caps_held_ = false;
};

}  // namespace zelta::cli
