// UTF-8, read strictly and written, for texts that are not Windows-1252.
//
// Strict means what RFC 3629 allows and nothing else: no overlong forms, no
// surrogates (U+D800 to U+DFFF), nothing beyond U+10FFFF, no sequence cut
// short. Pure and allocation-free: the hook path may use it.
#pragma once

#include <cstddef>
#include <string_view>

namespace zelta {

inline constexpr char32_t kMaxCodePoint = 0x10FFFF;
inline constexpr std::size_t kMaxUtf8Length = 4;  // bytes of one code point

// One code point read from the front of a text.
struct Utf8Char {
    char32_t code = 0;       // the code point; 0 when not valid
    std::size_t length = 0;  // bytes it took; at least 1 for a non-empty text
    bool valid = false;      // false: length is the bytes to skip (1 or more)
};

// Reads the code point at the start of text. An invalid sequence reads as
// one invalid char over the bytes that belonged to it (a lead byte and the
// continuation bytes it was owed and got), so that a reader can go on.
// REQUIRES: !text.empty().
Utf8Char DecodeUtf8(std::string_view text) noexcept;

// Writes the UTF-8 form of c into out; returns its length (1 to 4), or 0 for
// a surrogate or a value beyond U+10FFFF, which writes nothing.
std::size_t EncodeUtf8(char32_t c, char (&out)[kMaxUtf8Length]) noexcept;

// The offset of the first byte that does not start a valid sequence, or
// text.size() when the whole text is valid.
std::size_t FirstInvalidUtf8(std::string_view text) noexcept;

// The number of code points of a valid text (an invalid sequence counts as
// one).
std::size_t CountUtf8(std::string_view text) noexcept;

}  // namespace zelta
