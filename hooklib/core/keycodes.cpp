#include "hooklib/core/keycodes.h"

#include <cstring>

#include "common/texts.h"
#include "hooklib/core/key_rules.h"

namespace zelta {

namespace {

// The letters of every modifier index in one text, each padded to three
// places with dots: DECODE finds a modifier part in it, so the index is the
// place found divided by three ("N..S..C..CS.A..AS.CA.CAS").
struct ModifierSearch {
    char text[kModifierCount * 3 + 1] = {};
    constexpr ModifierSearch() {
        for (unsigned index = 0; index < kModifierCount; ++index) {
            const char* letters = kModifierLetters[index];
            for (unsigned i = 0; i < 3; ++i) text[index * 3 + i] = *letters ? *letters++ : '.';
        }
    }
};
constexpr ModifierSearch kModifierSearchTable;
constexpr const char* kModifierSearch = kModifierSearchTable.text;

}  // namespace

char* CodeKey(char* destination, std::uint8_t scan, std::uint8_t modifier_index) {
    NumberToText(destination, scan, 0);
    return AppendTexts(destination, "_", kModifierLetters[modifier_index & 7]);
}

std::int16_t DecodeKey(const char* key_code, std::uint8_t* scan, std::uint8_t* modifier_index) {
    if (std::strlen(key_code) > 7) return -1;
    char part[kKeyCodeCapacity];
    GetField(part, key_code, '_', 1);
    std::int32_t value = TextToLong(part);
    // A scan byte has no room for other values; taking them modulo 256 would
    // turn '286_N' into the A key.
    if (value < 0 || value > 255) return -1;
    *scan = static_cast<std::uint8_t>(value);
    GetField(part, key_code, '_', 2);
    const char* found = part[0] != '\0' ? std::strstr(kModifierSearch, part) : nullptr;
    if (found == nullptr || value == 0) return -1;
    *modifier_index = static_cast<std::uint8_t>((found - kModifierSearch) / 3);
    return 0;
}

char* EscapeText(char* text, std::int16_t capacity) {
    std::size_t length = std::strlen(text);
    long room = static_cast<long>(capacity) - static_cast<long>(length);
    if (room <= 0) {
        text[0] = '\0';
        return text;
    }
    for (char* p = text; *p != '\0'; ++p) {
        if (*p != '\\' && *p != ' ') continue;
        if (--room <= 0) {
            text[0] = '\0';
            return text;
        }
        std::memmove(p + 1, p, std::strlen(p) + 1);
        *p = '\\';
        ++p;
        if (*p == ' ') *p = 's';
    }
    return text;
}

char* UnescapeText(char* text, bool* ended_early) {
    if (ended_early != nullptr) *ended_early = false;
    char* read = text;
    char* write = text;
    while (*read != '\0') {
        if (read[0] == '\\' && read[1] >= '0' && read[1] <= '9') {
            char digits[4] = {};
            int taken = 0;
            while (taken < 3 && read[1 + taken] != '\0') {
                digits[taken] = read[1 + taken];
                ++taken;
            }
            *write++ = static_cast<char>(TextToLong(digits) & 0xFF);
            read += 1 + taken;
            // A character of code 0 ends the text, as it would in place.
            if (write[-1] == '\0') {
                if (ended_early != nullptr) *ended_early = *read != '\0';
                return text;
            }
        } else if (read[0] == '\\' && (read[1] == '\\' || read[1] == 's')) {
            *write++ = read[1] == 's' ? ' ' : '\\';
            read += 2;
        } else {
            *write++ = *read++;
        }
    }
    *write = '\0';
    return text;
}

}  // namespace zelta
