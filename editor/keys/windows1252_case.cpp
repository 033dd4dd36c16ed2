/*
 * Maps small Windows-1252 letters to capitals, by range where the two lie 0x20 apart and singly
 * elsewhere.
 */
#include "editor/keys/windows1252_case.h"

namespace zelta::app {

unsigned char UpperCase1252(unsigned char byte) {
    if (byte >= 'a' && byte <= 'z') return byte - ('a' - 'A');
    // 0xE9 becomes 0xC9, but 0xF7 is the division sign and stays.
    if (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7) return byte - 0x20;
    switch (byte) {
        case 0x9A:
            return 0x8A;  // š
        case 0x9C:
            return 0x8C;  // œ
        case 0x9E:
            return 0x8E;  // ž
        case 0xFF:
            return 0x9F;  // ÿ
        default:
            return byte;
    }
}

}  // namespace zelta::app
