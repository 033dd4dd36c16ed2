#include "platform/hook/x11/cp1252_keysym.h"

#include "common/windows1252.h"

namespace zelta::hook {

namespace {

constexpr std::uint32_t kUnicodeKeysym = 0x1000000;

struct LegacyKeysym {
    std::uint32_t keysym;
    std::uint32_t code_point;
};

// Keysyms older than the Unicode range that layouts use for these characters.
constexpr LegacyKeysym kLegacy[] = {
    {0x20AC, 0x20AC},  // EuroSign
    {0x13BC, 0x0152},  // OE
    {0x13BD, 0x0153},  // oe
    {0x13BE, 0x0178},  // Ydiaeresis
    {0x01A9, 0x0160},  // Scaron
    {0x01B9, 0x0161},  // scaron
    {0x01AE, 0x017D},  // Zcaron
    {0x01BE, 0x017E},  // zcaron
    {0x08F6, 0x0192},  // function
    {0x0AFD, 0x201A},  // singlelowquotemark
    {0x0AFE, 0x201E},  // doublelowquotemark
    {0x0AAE, 0x2026},  // ellipsis
    {0x0AF1, 0x2020},  // dagger
    {0x0AF2, 0x2021},  // doubledagger
    {0x0AD0, 0x2018},  // leftsinglequotemark
    {0x0AD1, 0x2019},  // rightsinglequotemark
    {0x0AD2, 0x201C},  // leftdoublequotemark
    {0x0AD3, 0x201D},  // rightdoublequotemark
    {0x0AE6, 0x2022},  // enfilledcircbullet
    {0x0AAA, 0x2013},  // endash
    {0x0AA9, 0x2014},  // emdash
    {0x0AC9, 0x2122},  // trademark
};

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
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
    if (keysym >= kUnicodeKeysym + 0x20 && keysym <= kUnicodeKeysym + 0x10FFFF) {
        std::uint32_t code_point = keysym - kUnicodeKeysym;
        return (code_point >= 0x7F && code_point < 0xA0) ? 0 : code_point;
    }
    for (const LegacyKeysym& legacy : kLegacy) {
        if (legacy.keysym == keysym) return legacy.code_point;
    }
    return 0;
}

}  // namespace zelta::hook
