/*
 * Gives the display name of a key from its scan code and tells which keys type a character. One
 * byte holds both the code and, in its top bit, whether the key has the E0 prefix. PlatformKeyName
 * picks its table by that bit: plain codes index an array, extended ones are searched in a short
 * list.
 */
#include "editor/keys/key_name_table.h"

#include <array>

namespace zelta::app {

namespace {

// Marks an extended key: 0x1C is "Enter", while 0x9C is "Num Enter".
constexpr std::uint8_t kExtended = 0x80;

// Indexed by the scan code of a key without the E0 prefix.
constexpr std::array<const char*, 0x59> kNames = {
    nullptr, "Esc",   "1",         "2",       "3",       "4",     "5",           "6",
    "7",     "8",     "9",         "0",       "-",       "=",     "Backspace",   "Tab",
    "Q",     "W",     "E",         "R",       "T",       "Y",     "U",           "I",
    "O",     "P",     "[",         "]",       "Enter",   "Ctrl",  "A",           "S",
    "D",     "F",     "G",         "H",       "J",       "K",     "L",           ";",
    "'",     "`",     "Shift",     "\\",      "Z",       "X",     "C",           "V",
    "B",     "N",     "M",         ",",       ".",       "/",     "Right Shift", "Num *",
    "Alt",   "Space", "Caps Lock", "F1",      "F2",      "F3",    "F4",          "F5",
    "F6",    "F7",    "F8",        "F9",      "F10",     "Pause", "Scroll Lock", "Num 7",
    "Num 8", "Num 9", "Num -",     "Num 4",   "Num 5",   "Num 6", "Num +",       "Num 1",
    "Num 2", "Num 3", "Num 0",     "Num Del", "Sys Req", nullptr, "\\",          "F11",
    "F12"};

struct ExtendedName {
    std::uint8_t code;
    const char* name;
};

// Codes are stored without the top bit, as PlatformKeyName strips it before comparing.
constexpr ExtendedName kExtendedNames[] = {
    {0x1C, "Num Enter"}, {0x1D, "Right Ctrl"},   {0x35, "Num /"},         {0x37, "Prnt Scrn"},
    {0x38, "Right Alt"}, {0x45, "Num Lock"},     {0x46, "Break"},         {0x47, "Home"},
    {0x48, "Up"},        {0x49, "Page Up"},      {0x4B, "Left"},          {0x4D, "Right"},
    {0x4F, "End"},       {0x50, "Down"},         {0x51, "Page Down"},     {0x52, "Insert"},
    {0x53, "Delete"},    {0x5B, "Left Windows"}, {0x5C, "Right Windows"}, {0x5D, "Application"},
};

}  // namespace

const char* PlatformKeyName(std::uint8_t scan) {
    std::uint8_t code = scan & ~kExtended;
    if ((scan & kExtended) != 0) {
        for (const ExtendedName& entry : kExtendedNames) {
            if (entry.code == code) return entry.name;
        }
        return nullptr;
    }
    // The bound matters, since codes up to 0x7F can arrive and the table ends at 0x58. Inside it,
    // 0x00 and 0x55 have no name either, so callers must expect nullptr.
    return code < kNames.size() ? kNames[code] : nullptr;
}

bool IsCharacterKey(std::uint8_t scan) {
    // Needed before the ranges: extended keys share low codes with character keys, as "Num /" does
    // with "/" at 0x35.
    if ((scan & kExtended) != 0) return false;
    // The ranges leave out the keys between them, such as Enter (0x1C), Ctrl (0x1D) and Shift
    // (0x2A). Space and the plain number pad keys lie above 0x35 and do not count; 0x56 is the
    // second backslash key.
    return (scan >= 0x02 && scan <= 0x0D) || (scan >= 0x10 && scan <= 0x1B) ||
           (scan >= 0x1E && scan <= 0x29) || (scan >= 0x2B && scan <= 0x35) || scan == 0x56;
}

}  // namespace zelta::app
