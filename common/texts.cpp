/*
 * Edits, splits, parses and formats zero-terminated texts in buffers the caller owns, allocating
 * nothing. The functions keep no state and can be called in any order. Those that copy text do so
 * with memmove and write the terminator themselves, so the caller's room must include that last
 * byte.
 */
#include "common/texts.h"

#include <cstring>
#include <initializer_list>

namespace zelta {

namespace {

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void TrimSpaces(char* text) {
    std::size_t start = 0;
    while (text[start] == ' ') ++start;
    // The scan above stops at the terminator, so a text of spaces alone leaves end equal to start
    // and becomes empty.
    std::size_t end = std::strlen(text + start) + start;
    while (end > start && text[end - 1] == ' ') --end;
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

// Scanning starts at the second character, which is what leaves out a leading separator: ",a,b"
// split at a comma counts 2.
std::uint16_t FieldCount(const char* text, char separator) {
    std::uint16_t count = 1;
    if (text[0] == '\0') return count;
    for (const char* p = text + 1; *p != '\0'; ++p) {
        if (*p == separator) ++count;
    }
    return count;
}

char* GetField(char* result, const char* text, char separator, unsigned n) {
    if (n == 0) {
        std::memmove(result, text, std::strlen(text) + 1);
        return result;
    }
    const char* start = text;
    for (unsigned field = 1; field < n; ++field) {
        const char* next = std::strchr(start, separator);
        if (next == nullptr) {
            result[0] = '\0';
            return result;
        }
        start = next + 1;
    }
    const char* end = std::strchr(start, separator);
    std::size_t length =
        end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start);
    // The length is known before anything is written and memmove allows overlap, so result may be
    // the same buffer as text.
    std::memmove(result, start, length);
    result[length] = '\0';
    return result;
}

std::int32_t TextToLong(const char* text) {
    const char* p = text;
    while (*p == ' ') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    std::int64_t value = 0;
    if (*p == '$') {
        ++p;
        int digits = 0;
        std::uint32_t bits = 0;
        for (; *p != '\0'; ++p, ++digits) {
            int d = HexDigit(*p);
            // A ninth digit makes the whole text 0, which keeps the shift below from pushing
            // digits out; "$FFFFFFFF" gives -1.
            if (d < 0 || digits == 8) return 0;
            bits = (bits << 4) | static_cast<std::uint32_t>(d);
        }
        if (digits == 0) return 0;
        // Eight hexadecimal digits give the whole 32-bit pattern, sign included.
        auto result = static_cast<std::int32_t>(bits);
        // Negating the unsigned bits wraps instead of overflowing: "-$1" gives -1.
        return negative ? static_cast<std::int32_t>(0u - bits) : result;
    }
    if (*p == '\0') return 0;
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        // Checking after each digit keeps long input from overflowing the 64-bit value. 2147483648
        // may pass here because "-2147483648" is valid; the range check after the sign is applied
        // turns the positive one into 0.
        if (value > 2147483648LL) return 0;
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return 0;
    return static_cast<std::int32_t>(value);
}

char* NumberToText(char* result, std::int32_t value, unsigned width) {
    char digits[12];
    int length = 0;
    auto magnitude = static_cast<std::uint32_t>(value);
    // Negated as unsigned because -2147483648 has no positive counterpart in 32 signed bits.
    if (value < 0) magnitude = 0u - magnitude;
    // Digits come out last first and are copied back in reverse; running at least once gives "0"
    // for zero. Ten digits and a sign fit the 12 bytes.
    do {
        digits[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[length++] = '-';
    unsigned pad =
        width > static_cast<unsigned>(length) ? width - static_cast<unsigned>(length) : 0;
    char* out = result;
    for (unsigned i = 0; i < pad; ++i) *out++ = ' ';
    while (length > 0) *out++ = digits[--length];
    *out = '\0';
    return result;
}

char* AppendTexts(char* destination, const char* text1, const char* text2, const char* text3,
                  const char* text4) {
    char* end = destination + std::strlen(destination);
    for (const char* text : {text1, text2, text3, text4}) {
        // A null text is skipped, which is how the defaults for text3 and text4 add nothing.
        if (text == nullptr) continue;
        std::size_t length = std::strlen(text);
        std::memmove(end, text, length);
        end += length;
    }
    *end = '\0';
    return destination;
}

bool EqualNames(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b)) return false;
        // Both characters are equal here, so a zero in one ends both; a shorter text already
        // differed at its terminator.
        if (*a == '\0') return true;
    }
}

}  // namespace zelta
