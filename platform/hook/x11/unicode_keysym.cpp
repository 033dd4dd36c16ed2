#include "platform/hook/x11/unicode_keysym.h"

#include <xkbcommon/xkbcommon.h>

#include "common/windows1252.h"

namespace zelta::hook {

namespace {

constexpr std::uint32_t kUnicodeKeysym = 0x1000000;

// Keys that type no character of their own, whatever a table says of them:
// the keypad (KP_1 reads as "1" but depends on Num Lock), dead keys,
// function and modifier keys.
bool IsSpecialKeysym(std::uint32_t keysym) {
    return keysym >= 0xFE00 && keysym <= 0xFFFF;
}

}  // namespace

std::uint32_t KeysymForByte(std::uint8_t byte) {
    switch (byte) {
        case 8:
            return 0xFF08;  // BackSpace
        case 9:
            return 0xFF09;  // Tab
        case 10:
        case 13:
            return 0xFF0D;  // Return
        case 27:
            return 0xFF1B;  // Escape
        default:
            break;
    }
    if (byte < 0x20 || byte == 0x7F) return 0;
    if (byte >= 0x80 && byte <= 0x9F) {
        char32_t code_point = Windows1252ToUnicode(byte);
        return code_point == 0 ? 0 : kUnicodeKeysym + code_point;
    }
    return byte;
}

std::uint32_t KeysymForCodePoint(char32_t code) {
    if (code < 0x100) {
        if (code >= 0x80 && code < 0xA0) return 0;
        return KeysymForByte(static_cast<std::uint8_t>(code));
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return kUnicodeKeysym + code;
}

std::uint32_t CodePointOfKeysym(std::uint32_t keysym) {
    if (IsSpecialKeysym(keysym)) return 0;
    std::uint32_t code_point = xkb_keysym_to_utf32(keysym);
    bool control = code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
    bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    return control || surrogate ? 0 : code_point;
}

}  // namespace zelta::hook
