/*
 * Translates between evdev key codes, set-1 scan bytes and the key data words given to the hook.
 * One constant table holds a row per key, and two index arrays worked out at compile time turn an
 * evdev code or a scan byte into a row number, so a lookup is one array read instead of a search.
 * The lookups return pointers into that table, which stay valid as long as the code is loaded.
 * Packing and unpacking of the data word use the same bit for extended keys, so a scan byte
 * survives the way there and back.
 */
#include "platform/hook/keys/pc_keys.h"

#include <algorithm>
#include <array>

namespace zelta::hook::keys {

namespace {

// Folds the E0 prefix into the scan byte, so that keys sharing a base code stay apart: left Ctrl
// is 0x1D, right Ctrl 0x80 | 0x1D = 0x9D.
constexpr std::uint8_t kExtended = 0x80;

// evdev codes 1-83 and 86-88 equal their set-1 scan codes; the extended keys
// follow the kernel's x86 translation (E0 xx). Pause (E1 1D 45 on the wire)
// gets E0 45 so that it differs from Num Lock; Print Screen is E0 37.
constexpr PcKey kKeys[] = {
    {1, 0x01, 0x1B, "Escape"},
    {2, 0x02, '1', "1"},
    {3, 0x03, '2', "2"},
    {4, 0x04, '3', "3"},
    {5, 0x05, '4', "4"},
    {6, 0x06, '5', "5"},
    {7, 0x07, '6', "6"},
    {8, 0x08, '7', "7"},
    {9, 0x09, '8', "8"},
    {10, 0x0A, '9', "9"},
    {11, 0x0B, '0', "0"},
    {12, 0x0C, 0xBD, "Minus"},
    {13, 0x0D, 0xBB, "Equal"},
    {14, 0x0E, 0x08, "Backspace"},
    {15, 0x0F, 0x09, "Tab"},
    {16, 0x10, 'Q', "Q"},
    {17, 0x11, 'W', "W"},
    {18, 0x12, 'E', "E"},
    {19, 0x13, 'R', "R"},
    {20, 0x14, 'T', "T"},
    {21, 0x15, 'Y', "Y"},
    {22, 0x16, 'U', "U"},
    {23, 0x17, 'I', "I"},
    {24, 0x18, 'O', "O"},
    {25, 0x19, 'P', "P"},
    {26, 0x1A, 0xDB, "LeftBracket"},
    {27, 0x1B, 0xDD, "RightBracket"},
    {28, 0x1C, 0x0D, "Return"},
    {29, 0x1D, 0x11, "LeftCtrl"},
    {30, 0x1E, 'A', "A"},
    {31, 0x1F, 'S', "S"},
    {32, 0x20, 'D', "D"},
    {33, 0x21, 'F', "F"},
    {34, 0x22, 'G', "G"},
    {35, 0x23, 'H', "H"},
    {36, 0x24, 'J', "J"},
    {37, 0x25, 'K', "K"},
    {38, 0x26, 'L', "L"},
    {39, 0x27, 0xBA, "Semicolon"},
    {40, 0x28, 0xDE, "Apostrophe"},
    {41, 0x29, 0xC0, "Grave"},
    {42, 0x2A, 0x10, "LeftShift"},
    {43, 0x2B, 0xDC, "Backslash"},
    {44, 0x2C, 'Z', "Z"},
    {45, 0x2D, 'X', "X"},
    {46, 0x2E, 'C', "C"},
    {47, 0x2F, 'V', "V"},
    {48, 0x30, 'B', "B"},
    {49, 0x31, 'N', "N"},
    {50, 0x32, 'M', "M"},
    {51, 0x33, 0xBC, "Comma"},
    {52, 0x34, 0xBE, "Period"},
    {53, 0x35, 0xBF, "Slash"},
    {54, 0x36, 0x10, "RightShift"},
    {55, 0x37, 0x6A, "KeypadMultiply"},
    {56, 0x38, 0x12, "LeftAlt"},
    {57, 0x39, 0x20, "Space"},
    {58, 0x3A, 0x14, "CapsLock"},
    {59, 0x3B, 0x70, "F1"},
    {60, 0x3C, 0x71, "F2"},
    {61, 0x3D, 0x72, "F3"},
    {62, 0x3E, 0x73, "F4"},
    {63, 0x3F, 0x74, "F5"},
    {64, 0x40, 0x75, "F6"},
    {65, 0x41, 0x76, "F7"},
    {66, 0x42, 0x77, "F8"},
    {67, 0x43, 0x78, "F9"},
    {68, 0x44, 0x79, "F10"},
    {69, 0x45, 0x90, "NumLock"},
    {70, 0x46, 0x91, "ScrollLock"},
    {71, 0x47, 0x67, "Keypad7"},
    {72, 0x48, 0x68, "Keypad8"},
    {73, 0x49, 0x69, "Keypad9"},
    {74, 0x4A, 0x6D, "KeypadMinus"},
    {75, 0x4B, 0x64, "Keypad4"},
    {76, 0x4C, 0x65, "Keypad5"},
    {77, 0x4D, 0x66, "Keypad6"},
    {78, 0x4E, 0x6B, "KeypadPlus"},
    {79, 0x4F, 0x61, "Keypad1"},
    {80, 0x50, 0x62, "Keypad2"},
    {81, 0x51, 0x63, "Keypad3"},
    {82, 0x52, 0x60, "Keypad0"},
    {83, 0x53, 0x6E, "KeypadDecimal"},
    {86, 0x56, 0xE2, "Less"},  // the extra key of 102/105-key boards
    {87, 0x57, 0x7A, "F11"},
    {88, 0x58, 0x7B, "F12"},
    {96, kExtended | 0x1C, 0x0D, "KeypadEnter"},
    {97, kExtended | 0x1D, 0x11, "RightCtrl"},
    {98, kExtended | 0x35, 0x6F, "KeypadDivide"},
    {99, kExtended | 0x37, 0x2C, "PrintScreen"},
    {100, kExtended | 0x38, 0x12, "RightAlt"},
    {102, kExtended | 0x47, 0x24, "Home"},
    {103, kExtended | 0x48, 0x26, "Up"},
    {104, kExtended | 0x49, 0x21, "PageUp"},
    {105, kExtended | 0x4B, 0x25, "Left"},
    {106, kExtended | 0x4D, 0x27, "Right"},
    {107, kExtended | 0x4F, 0x23, "End"},
    {108, kExtended | 0x50, 0x28, "Down"},
    {109, kExtended | 0x51, 0x22, "PageDown"},
    {110, kExtended | 0x52, 0x2D, "Insert"},
    {111, kExtended | 0x53, 0x2E, "Delete"},
    {113, kExtended | 0x20, 0xAD, "Mute"},
    {114, kExtended | 0x2E, 0xAE, "VolumeDown"},
    {115, kExtended | 0x30, 0xAF, "VolumeUp"},
    {119, kExtended | 0x45, 0x13, "Pause"},
    {125, kExtended | 0x5B, 0x5B, "LeftMeta"},
    {126, kExtended | 0x5C, 0x5C, "RightMeta"},
    {127, kExtended | 0x5D, 0x5D, "Menu"},
};

// One more than the highest evdev code in kKeys (127). A row with a higher code needs this raised;
// until then BuildIndex would write outside by_evdev, which the compiler rejects in a constant
// expression.
constexpr std::uint16_t kMaxEvdev = 128;

// Row numbers in kKeys, or -1 where no key has that code; the element type is signed for the sake
// of the -1.
struct Index {
    std::array<std::int16_t, kMaxEvdev> by_evdev{};
    std::array<std::int16_t, 256> by_scan{};
};

// The arrays are filled with -1 first because 0 is a real row (Escape). Two rows with the same
// code would still compile, and the later one would win.
constexpr Index BuildIndex() {
    Index index;
    index.by_evdev.fill(-1);
    index.by_scan.fill(-1);
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        // For Home, row 91, this sets by_evdev[102] and by_scan[0xC7] to 91.
        index.by_evdev[kKeys[i].evdev] = static_cast<std::int16_t>(i);
        index.by_scan[kKeys[i].scan] = static_cast<std::int16_t>(i);
    }
    return index;
}

constexpr Index kIndex = BuildIndex();

}  // namespace

std::span<const PcKey> AllKeys() {
    return kKeys;
}

const PcKey* FromEvdev(std::uint16_t evdev) {
    // Evdev codes run far beyond this table, so the bound is checked before the array is read.
    if (evdev >= kMaxEvdev) return nullptr;
    std::int16_t i = kIndex.by_evdev[evdev];
    return i < 0 ? nullptr : &kKeys[i];
}

// Needs no bound check: by_scan has an element for each of the 256 values a byte can take.
const PcKey* FromScan(std::uint8_t scan) {
    std::int16_t i = kIndex.by_scan[scan];
    return i < 0 ? nullptr : &kKeys[i];
}

// Releasing right Alt (scan 0xB8, alt_held false) gives 1 | 0x38 << 16 | bit 24 | bit 30 | bit 31
// = 0xC1380001.
std::uint32_t KeyData(const KeyEvent& event) {
    std::uint32_t data = 1;
    data |= static_cast<std::uint32_t>(event.scan & 0x7F) << 16;
    if (event.scan & kExtended) data |= 1u << 24;
    if (event.alt_held) data |= 1u << 29;
    if (event.release || event.repeat) data |= 1u << 30;
    if (event.release) data |= 1u << 31;
    return data;
}

// The reverse of KeyData for the scan byte: 0xC1380001 gives 0x38 from bits 16-23, and bit 24
// turns it back into 0xB8. The repeat, Alt and release bits have no effect.
std::uint8_t ScanFromKeyData(std::uint32_t key_data) {
    auto scan = static_cast<std::uint8_t>((key_data >> 16) & 0xFF);
    if (key_data & (1u << 24)) scan |= kExtended;
    return scan;
}

}  // namespace zelta::hook::keys
