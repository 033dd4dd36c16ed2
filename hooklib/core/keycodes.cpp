#include "hooklib/core/keycodes.h"

#include <cstring>

#include "common/texts.h"
#include "common/utf8.h"
#include "common/windows1252.h"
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

// Writes the character of a digit escape's byte: the byte itself in a
// Windows-1252 text, its character in UTF-8 in a UTF-8 one (the five
// undefined bytes as the C1 controls of their number). Returns the end.
char* WriteEscapedByte(char* write, std::uint8_t byte, TextEncoding encoding) {
    if (encoding == TextEncoding::kWindows1252 || byte < 0x80) {
        *write++ = static_cast<char>(byte);
        return write;
    }
    char32_t c = Windows1252ToUnicode(byte);
    char utf8[kMaxUtf8Length];
    std::size_t length = EncodeUtf8(c != 0 ? c : byte, utf8);
    std::memcpy(write, utf8, length);
    return write + length;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A "\u{...}" escape at read: its code point and length, or length 0 when
// the text there is no such escape.
struct CodePointEscape {
    char32_t code = 0;
    std::size_t length = 0;
};
CodePointEscape ReadCodePointEscape(const char* read) {
    if (read[0] != '\\' || read[1] != 'u' || read[2] != '{') return {};
    char32_t code = 0;
    std::size_t digits = 0;
    while (digits < 6 && HexValue(read[3 + digits]) >= 0) {
        code = code * 16 + static_cast<char32_t>(HexValue(read[3 + digits]));
        ++digits;
    }
    if (digits == 0 || read[3 + digits] != '}') return {};
    if (code > kMaxCodePoint || (code >= 0xD800 && code <= 0xDFFF)) return {};
    return {code, 4 + digits};
}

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

char* UnescapeText(char* text, bool* ended_early, TextEncoding encoding) {
    if (ended_early != nullptr) *ended_early = false;
    char* read = text;
    char* write = text;
    while (*read != '\0') {
        CodePointEscape escape{};
        if (encoding == TextEncoding::kUtf8) escape = ReadCodePointEscape(read);
        if (escape.length != 0) {
            read += escape.length;
            if (escape.code == 0) {
                *write = '\0';
                if (ended_early != nullptr) *ended_early = *read != '\0';
                return text;
            }
            char utf8[kMaxUtf8Length];
            std::size_t length = EncodeUtf8(escape.code, utf8);
            std::memcpy(write, utf8, length);
            write += length;
        } else if (read[0] == '\\' && read[1] >= '0' && read[1] <= '9') {
            char digits[4] = {};
            int taken = 0;
            while (taken < 3 && read[1 + taken] != '\0') {
                digits[taken] = read[1 + taken];
                ++taken;
            }
            auto byte = static_cast<std::uint8_t>(TextToLong(digits) & 0xFF);
            write = WriteEscapedByte(write, byte, encoding);
            read += 1 + taken;
            // A character of code 0 ends the text, as it would in place.
            if (byte == 0) {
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
