/*
 * Pins down how bytes and code points become X11 keysyms and how keysyms turn back into
 * characters. KeysymForByte is checked against fixed values and KeysymForCodePoint against samples
 * from several scripts and planes; CodePointOfKeysym then serves as the inverse in the round
 * trips. In all three directions 0 means there is no result, so bytes, keys and code points
 * without a counterpart are expected to give 0. The tests share no state and can run in any order.
 */
#include "platform/hook/x11/unicode_keysym.h"

#include <gtest/gtest.h>

namespace zelta::hook {
namespace {

TEST(Cp1252Keysym, Bytes) {
    struct Case {
        std::uint8_t byte;
        std::uint32_t keysym;
    };
    // Latin-1 characters keep their own number, while other characters are 0x1000000 plus the code
    // point: byte 0x80 is U+20AC, hence 0x10020AC. Line feed and carriage return both give Return,
    // 0xFF0D.
    const Case cases[] = {
        {'a', 'a'},
        {' ', ' '},
        {'~', '~'},
        {0xE9, 0xE9},  // é
        {0xDF, 0xDF},
        {0xBF, 0xBF},
        {0xA0, 0xA0},
        {0xFF, 0xFF},
        {0x80, 0x10020AC},
        {0x8A, 0x1000160},
        {0x9F, 0x1000178},
        {0x85, 0x1002026},
        {0x96, 0x1002013},
        {8, 0xFF08},
        {9, 0xFF09},
        {10, 0xFF0D},
        {13, 0xFF0D},
        {27, 0xFF1B},
        {0, 0},
        {1, 0},
        {7, 0},
        {11, 0},
        {31, 0},
        {0x7F, 0},
        {0x81, 0},
        {0x8D, 0},
        {0x8F, 0},
        {0x90, 0},
        {0x9D, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeysymForByte(c.byte), c.keysym) << "byte " << int{c.byte};
    }
}

TEST(Cp1252Keysym, EveryPrintableByteRoundTripsToItsCodePoint) {
    // Windows-1252 equals Latin-1 outside 0x80-0x9F.
    for (unsigned byte = 0x20; byte < 0x100; ++byte) {
        // These bytes do not stand for the code point of the same number, so equality cannot hold
        // for them.
        if (byte == 0x7F || (byte >= 0x80 && byte < 0xA0)) continue;
        EXPECT_EQ(CodePointOfKeysym(KeysymForByte(static_cast<std::uint8_t>(byte))), byte);
    }
    int defined = 0;
    for (unsigned byte = 0x80; byte < 0xA0; ++byte) {
        std::uint32_t keysym = KeysymForByte(static_cast<std::uint8_t>(byte));
        if (keysym == 0) continue;
        ++defined;
        // A byte passed through unchanged would come back below 0x100 and fail here.
        EXPECT_GE(CodePointOfKeysym(keysym), 0x100u) << byte;
    }
    // 32 bytes less the five undefined ones: 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
    EXPECT_EQ(defined, 27);
}

TEST(Cp1252Keysym, LegacyKeysymsOfLayouts) {
    EXPECT_EQ(CodePointOfKeysym(0x20AC), 0x20ACu);  // EuroSign
    EXPECT_EQ(CodePointOfKeysym(0x13BD), 0x0153u);  // oe
    EXPECT_EQ(CodePointOfKeysym(0x01A9), 0x0160u);  // Scaron
    EXPECT_EQ(CodePointOfKeysym(0xFF0D), 0u);       // Return is no character
    EXPECT_EQ(CodePointOfKeysym(0xFFBE), 0u);       // F1
    EXPECT_EQ(CodePointOfKeysym(0x1000085), 0u);    // a C1 control
}

TEST(UnicodeKeysym, EveryScriptAndPlaneRoundTrips) {
    struct Case {
        char32_t code;
        std::uint32_t keysym;
    };
    // The supplementary planes follow the same sum: 0x1000000 + 0x1F600 = 0x101F600.
    const Case cases[] = {
        {U'\u017c', 0x100017C},      // ż
        {U'\u03b1', 0x10003B1},      // α
        {U'\u0436', 0x1000436},      // ж
        {U'\u6f22', 0x1006F22},      // 漢
        {U'\u0301', 0x1000301},      // a combining acute accent
        {U'\U0001F600', 0x101F600},  // 😀
        {U'\U0010FFFD', 0x110FFFD},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeysymForCodePoint(c.code), c.keysym) << std::hex << std::uint32_t{c.code};
        EXPECT_EQ(CodePointOfKeysym(c.keysym), std::uint32_t{c.code});
    }
    EXPECT_EQ(KeysymForCodePoint(0xD800), 0u);  // a surrogate
    EXPECT_EQ(KeysymForCodePoint(0x110000), 0u);
    EXPECT_EQ(KeysymForCodePoint(0x85), 0u);  // a C1 control
}

TEST(UnicodeKeysym, TheLayoutsOwnKeysymsReadAsTheirCharacters) {
    struct Case {
        std::uint32_t keysym;
        std::uint32_t code_point;
    };
    const Case cases[] = {
        {0x07E1, 0x03B1},  // Greek_alpha
        {0x06C1, 0x0430},  // Cyrillic_a
        {0x01B1, 0x0105},  // aogonek
        {0x04B1, 0x30A2},  // kana_A
        {0x0CE0, 0x05D0},  // hebrew_aleph
        // Keys that type no character of their own.
        {0xFE51, 0},  // dead_acute
        {0xFFB1, 0},  // KP_1, a digit only with Num Lock
        {0xFF8D, 0},  // KP_Enter
        {0xFFE1, 0},  // Shift_L
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePointOfKeysym(c.keysym), c.code_point) << std::hex << c.keysym;
    }
}

}  // namespace
}  // namespace zelta::hook
