/*
 * Decodes and encodes single code points, and walks texts on top of the decoder. The lead byte
 * sets the expected length, continuation bytes add six bits each, and the finished value is then
 * checked for range. Every decoding result has a length of at least 1 for non-empty input, which
 * is what lets the walking loops end on invalid bytes.
 */
#include "common/utf8.h"

namespace zelta {

namespace {

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The sequence's length from its lead byte, and the bits the lead carries;
// 0 for a byte that cannot lead (a continuation, 0xC0, 0xC1, 0xF5 on).
std::size_t LeadLength(unsigned char lead, char32_t& bits) {
    if (lead < 0x80) {
        bits = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only lead overlong forms of values below 0x80, so two-byte leads start
    // at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        bits = lead & 0x1F;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        bits = lead & 0x0F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        bits = lead & 0x07;
        return 4;
    }
    return 0;
}

// The smallest code point that needs a sequence of that length.
char32_t Smallest(std::size_t length) {
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    return kSmallest[length];
}

}  // namespace

Utf8Char DecodeUtf8(std::string_view text) noexcept {
    auto lead = static_cast<unsigned char>(text[0]);
    char32_t code = 0;
    std::size_t length = LeadLength(lead, code);
    if (length == 0) return {0, 1, false};
    std::size_t got = 1;
    // Stops before the first byte that is no continuation, leaving it to start the next character:
    // E2 82 41 reads as two invalid bytes, then "A".
    while (got < length && got < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[got]))) {
        // For E2 82 AC the code grows from 0x2 to 0x82 to 0x20AC.
        code = (code << 6) | (static_cast<unsigned char>(text[got]) & 0x3F);
        ++got;
    }
    if (got < length) return {0, got, false};
    bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The lead byte alone can't rule these out: E0 80 80 is an overlong 0, and F4 90 80 80 gives
    // 0x110000.
    if (code < Smallest(length) || surrogate || code > kMaxCodePoint) return {0, length, false};
    return {code, length, true};
}

std::size_t EncodeUtf8(char32_t c, char (&out)[kMaxUtf8Length]) noexcept {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > kMaxCodePoint) return 0;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    std::size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    constexpr unsigned char kLeadMark[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Filled from the last byte back, so that c ends up holding just the bits for the lead: U+20AC
    // writes AC, 82, then E2.
    for (std::size_t i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<char>(kLeadMark[length] | c);
    return length;
}

std::size_t FirstInvalidUtf8(std::string_view text) noexcept {
    std::size_t at = 0;
    while (at < text.size()) {
        // Most bytes of most texts are ASCII.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        Utf8Char c = DecodeUtf8(text.substr(at));
        if (!c.valid) return at;
        at += c.length;
    }
    return text.size();
}

std::size_t CountUtf8(std::string_view text) noexcept {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        at += static_cast<unsigned char>(text[at]) < 0x80 ? 1 : DecodeUtf8(text.substr(at)).length;
    }
    return count;
}

}  // namespace zelta
