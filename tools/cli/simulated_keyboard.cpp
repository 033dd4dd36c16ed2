/*
 * Plays a PC keyboard: turns the press or release of a scan code into the virtual key and key-data
 * word that a keyboard hook receives. Two lookups, for plain and for E0-prefixed keys, supply the
 * US-layout virtual key, but the caller may pass another, since the state follows the scan code
 * alone. Press and Release update the held keys, the modifier counts and Caps Lock first and build
 * the event afterwards, so events have to be fed in the order they happen.
 */
#include "tools/cli/simulated_keyboard.h"

namespace zelta::cli {

namespace {

// Virtual-key codes of the US layout by scan code, for keys without E0.
constexpr std::uint8_t kPlain[128] = {
    // 0x00
    255,
    0x1B,
    '1',
    '2',
    '3',
    '4',
    '5',
    '6',
    '7',
    '8',
    '9',
    '0',
    0xBD,
    0xBB,
    0x08,
    0x09,
    // 0x10
    'Q',
    'W',
    'E',
    'R',
    'T',
    'Y',
    'U',
    'I',
    'O',
    'P',
    0xDB,
    0xDD,
    0x0D,
    0x11,
    'A',
    'S',
    // 0x20
    'D',
    'F',
    'G',
    'H',
    'J',
    'K',
    'L',
    0xBA,
    0xDE,
    0xC0,
    0x10,
    0xDC,
    'Z',
    'X',
    'C',
    'V',
    // 0x30
    'B',
    'N',
    'M',
    0xBC,
    0xBE,
    0xBF,
    0x10,
    0x6A,
    0x12,
    0x20,
    0x14,
    0x70,
    0x71,
    0x72,
    0x73,
    0x74,
    // 0x40: F6-F10, Num Lock, Scroll Lock, keypad 7 8 9 - 4 5 6 + 1
    0x75,
    0x76,
    0x77,
    0x78,
    0x79,
    0x90,
    0x91,
    0x67,
    0x68,
    0x69,
    0x6D,
    0x64,
    0x65,
    0x66,
    0x6B,
    0x61,
    // 0x50: keypad 2 3 0 ., SysRq, -, 102nd key, F11, F12
    0x62,
    0x63,
    0x60,
    0x6E,
    0x2C,
    255,
    0xE2,
    0x7A,
    0x7B,
    255,
    255,
    255,
    255,
    255,
    255,
    255,
    // 0x60
    255,
    255,
    255,
    255,
    0x7C,
    0x7D,
    0x7E,
    0x7F,
    0x80,
    0x81,
    0x82,
    0x83,
    0x84,
    0x85,
    0x86,
    255,
    // 0x70
    255,
    255,
    255,
    0xC1,
    255,
    255,
    0x87,
    255,
    255,
    0x1C,
    255,
    0x1D,
    255,
    255,
    255,
    255,
};

// Keys that share a scan code with a plain key and differ by the E0 prefix: 0x47 is Home here but
// keypad 7 in kPlain. 255 stands for a scan code without a key.
std::uint16_t ExtendedKey(std::uint8_t scan) {
    switch (scan) {
        case 0x1C:
            return 0x0D;  // keypad Enter
        case 0x1D:
            return 0x11;  // right Ctrl
        case 0x35:
            return 0x6F;  // keypad /
        case 0x37:
            return 0x2C;  // Print Screen
        case 0x38:
            return 0x12;  // right Alt
        case 0x45:
            return 0x90;  // Num Lock
        case 0x47:
            return 0x24;  // Home
        case 0x48:
            return 0x26;  // Up
        case 0x49:
            return 0x21;  // Page Up
        case 0x4B:
            return 0x25;  // Left
        case 0x4D:
            return 0x27;  // Right
        case 0x4F:
            return 0x23;  // End
        case 0x50:
            return 0x28;  // Down
        case 0x51:
            return 0x22;  // Page Down
        case 0x52:
            return 0x2D;  // Insert
        case 0x53:
            return 0x2E;  // Delete
        case 0x5B:
            return 0x5B;  // left Windows
        case 0x5C:
            return 0x5C;  // right Windows
        case 0x5D:
            return 0x5D;  // Menu
        default:
            return 255;
    }
}

}  // namespace

std::uint16_t UsVirtualKey(std::uint8_t scan, bool extended) {
    // kPlain has 128 entries, so a larger scan code must not reach it; it gets the same 255 as an
    // unassigned key.
    if (scan >= 128) return 255;
    return extended ? ExtendedKey(scan) : kPlain[scan];
}

// While the key is held, -128 makes the value negative, which sets the top bit; bit 0 is the
// toggle. Held and on gives -127, released and on gives 1.
std::int16_t SimulatedKeyboard::CapitalState() const {
    return static_cast<std::int16_t>((caps_held_ ? -128 : 0) | (caps_on_ ? 1 : 0));
}

// Packs a repeat count of 1, the scan code from bit 16, and the flags for extended, Alt down,
// previously down and going up. Scan code 30 gives 0x001E0001 on press and 0xC01E0001 on release,
// without Alt.
std::uint32_t SimulatedKeyboard::KeyData(std::uint8_t scan, bool extended, bool up) const {
    std::uint32_t data = 1u | (static_cast<std::uint32_t>(scan) << 16);
    if (extended) data |= 1u << 24;
    if (alt_ != 0) data |= 1u << 29;
    if (up) data |= (1u << 30) | (1u << 31);
    return data;
}

SimulatedKeyboard::Event SimulatedKeyboard::Press(std::uint8_t scan, bool extended,
                                                  std::uint16_t virtual_key) {
    // Bit 7 of the index separates an extended key from its plain twin: left Ctrl is 29, right
    // Ctrl 157. This needs a scan code below 128.
    bool& held = held_[scan | (extended ? 0x80 : 0)];
    bool repeat = held;
    held = true;
    // Auto-repeat must not count a modifier twice, or one release would leave it down, nor flip
    // Caps Lock again. Counts are kept because left and right can be held together, and the
    // modifier lasts until both are up.
    if (!repeat) {
        if (scan == 42 || scan == 54) ++shift_;
        if (scan == 29) ++control_;
        if (scan == 56) ++alt_;
        if (scan == 58 && !extended) {
            caps_on_ = !caps_on_;
            caps_held_ = true;
        }
    }
    return Event{virtual_key, KeyData(scan, extended, false)};
}

SimulatedKeyboard::Event SimulatedKeyboard::Release(std::uint8_t scan, bool extended,
                                                    std::uint16_t virtual_key) {
    bool& held = held_[scan | (extended ? 0x80 : 0)];
    // A release without a press changes no state but still yields an event. Alt is counted down
    // before KeyData runs, so releasing the last Alt key gives an event without the Alt flag.
    if (held) {
        held = false;
        if ((scan == 42 || scan == 54) && shift_ > 0) --shift_;
        if (scan == 29 && control_ > 0) --control_;
        if (scan == 56 && alt_ > 0) --alt_;
        if (scan == 58 && !extended) caps_held_ = false;
    }
    return Event{virtual_key, KeyData(scan, extended, true)};
}

}  // namespace zelta::cli
