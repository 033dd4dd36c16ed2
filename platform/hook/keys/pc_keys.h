// The keys of a PC keyboard as the hook library sees them: the Linux evdev key
// code, the PC set-1 scan byte (bit 7 set for E0-extended keys, so cursor up
// is 200) and the Windows virtual-key code a US keyboard gives for the key.
// Shared by the real keyboard backends, which receive evdev codes (or X key
// codes, which are evdev codes + 8) and must hand the hook scan bytes, virtual
// keys and key data words.
//
// The table is constant; every function here is pure and thread-safe.
#pragma once

#include <cstdint>
#include <span>

#include "hooklib/core/key_rules.h"

namespace zelta::hook::keys {

// Virtual-key codes the backends need by name (hooklib/core/key_rules.h).
using ::zelta::kVkBack;
using ::zelta::kVkCapital;
using ::zelta::kVkControl;
using ::zelta::kVkEscape;
using ::zelta::kVkMenu;
using ::zelta::kVkNumLock;
using ::zelta::kVkPause;
using ::zelta::kVkReturn;
using ::zelta::kVkScroll;
using ::zelta::kVkShift;
using ::zelta::kVkSpace;
using ::zelta::kVkTab;

// Scan bytes of the modifier and lock keys.
inline constexpr std::uint8_t kScanLeftCtrl = 0x1D;
inline constexpr std::uint8_t kScanLeftShift = 0x2A;
inline constexpr std::uint8_t kScanRightShift = 0x36;
inline constexpr std::uint8_t kScanLeftAlt = 0x38;
inline constexpr std::uint8_t kScanCapsLock = 0x3A;
inline constexpr std::uint8_t kScanRightCtrl = 0x9D;  // E0 1D
inline constexpr std::uint8_t kScanRightAlt = 0xB8;   // E0 38 (AltGr)

struct PcKey {
    std::uint16_t evdev;       // KEY_* of linux/input-event-codes.h
    std::uint8_t scan;         // set-1 scan code, bit 7 for an E0 prefix
    std::uint8_t virtual_key;  // VK_* on a US layout; numpad keys as with NumLock on
    const char* name;          // for logs and tests
};

// Every key of the table, in rising evdev order. No two entries share an evdev
// code or a scan byte. Scan bytes 0 and 255 never occur.
std::span<const PcKey> AllKeys();

// The entry of an evdev code or a scan byte, nullptr for a key not in the
// table (such keys have no scan byte and cannot be mapped).
const PcKey* FromEvdev(std::uint16_t evdev);
const PcKey* FromScan(std::uint8_t scan);

// The keystroke word handed to the hook: repeat count 1 in bits 0-15, the scan
// code (scan byte without bit 7) in bits 16-23, bit 24 when the scan byte is
// extended, bit 29 when Alt is held, bit 30 when the key was already down (a
// release or an auto-repeated press), bit 31 on release.
struct KeyEvent {
    std::uint8_t scan = 0;
    bool alt_held = false;
    bool release = false;
    bool repeat = false;  // auto-repeated key-down
};
std::uint32_t KeyData(const KeyEvent& event);

// The scan byte that the hook rebuilds from a key data word (bits 16-23, plus
// bit 7 from bit 24).
std::uint8_t ScanFromKeyData(std::uint32_t key_data);

}  // namespace zelta::hook::keys
