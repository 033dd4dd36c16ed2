/*
 * Converts whole texts between Windows-1252 and UTF-8 one character at a time, both directions
 * sharing one test for the five undefined bytes so that each mapping undoes the other.
 */
#include "common/encoding.h"

#include <optional>

#include "common/utf8.h"
#include "common/windows1252.h"

namespace zelta {

namespace {

bool Undefined(char32_t code) {
    return code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
}

// The table answers 0 for an undefined byte, so those keep their own number: 0x81 becomes U+0081,
// written as C2 81.
char32_t Unicode(unsigned char byte) {
    return Undefined(byte) ? byte : Windows1252ToUnicode(byte);
}

std::optional<unsigned char> Byte(char32_t code) {
    if (Undefined(code)) return static_cast<unsigned char>(code);
    // The table lookup has no byte for U+0000, so zero is settled before it.
    if (code == 0) return 0;
    return UnicodeToWindows1252(code);
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char byte : text) {
        char bytes[kMaxUtf8Length];
        out.append(bytes, EncodeUtf8(Unicode(static_cast<unsigned char>(byte)), bytes));
    }
    return out;
}

Windows1252Text Utf8ToWindows1252(std::string_view text) {
    Windows1252Text result;
    result.bytes.reserve(text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t at = 0; at < text.size();) {
        Utf8Char c = DecodeUtf8(text.substr(at));
        std::optional<unsigned char> byte = c.valid ? Byte(c.code) : std::nullopt;
        if (byte) {
            result.bytes.push_back(static_cast<char>(*byte));
        } else {
            result.misfits.push_back({line, column, c.code});
        }
        // An invalid sequence also advances, by at least 1, and takes one column.
        at += c.length;
        ++column;
        if (c.valid && c.code == '\n') {
            ++line;
            column = 1;
        }
    }
    return result;
}

}  // namespace zelta
