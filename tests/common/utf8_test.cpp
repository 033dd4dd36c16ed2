/*
 * Checks the writing and reading of single UTF-8 characters and the two scans over whole texts.
 * The round trip shows that DecodeUtf8 reads back what EncodeUtf8 writes; the refusal table then
 * feeds it malformed bytes and looks at how far it moves on, which decides where a scan continues.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zelta {
namespace {

// Every code point that has a UTF-8 form goes there and back.
TEST(Utf8, EveryCodePointRoundTrips) {
    for (char32_t c = 0; c <= kMaxCodePoint; ++c) {
        char bytes[kMaxUtf8Length];
        std::size_t length = EncodeUtf8(c, bytes);
        // Surrogates have no UTF-8 form: the length is 0 and there is nothing to decode.
        if (c >= 0xD800 && c <= 0xDFFF) {
            ASSERT_EQ(length, 0u) << std::hex << static_cast<unsigned>(c);
            continue;
        }
        std::size_t expected = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(length, expected) << std::hex << static_cast<unsigned>(c);
        // The array has no terminator, and code point 0 is itself a zero byte, so the length has
        // to go along.
        Utf8Char read = DecodeUtf8(std::string_view(bytes, length));
        ASSERT_TRUE(read.valid) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(static_cast<unsigned>(read.code), static_cast<unsigned>(c));
        ASSERT_EQ(read.length, length);
    }
    char bytes[kMaxUtf8Length];
    EXPECT_EQ(EncodeUtf8(kMaxCodePoint + 1, bytes), 0u);
}

TEST(Utf8, RefusesWhatTheStandardRefuses) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t skipped;  // bytes the invalid char covers
    };
    // C0, C1, F5 and FF can start no character and are skipped alone. Another lead takes along the
    // continuation bytes that follow, up to its own length, even if the result is overlong or a
    // surrogate. The "A" after a cut character is not swallowed.
    const Case cases[] = {
        {"lone continuation", "\x80", 1},
        {"C0 overlong lead", "\xC0\xAF", 1},
        {"C1 overlong lead", "\xC1\xBF", 1},
        {"overlong three bytes", "\xE0\x80\xAF", 3},
        {"overlong four bytes", "\xF0\x80\x80\xAF", 4},
        {"surrogate D800", "\xED\xA0\x80", 3},
        {"surrogate DFFF", "\xED\xBF\xBF", 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4},
        {"lead F5", "\xF5\x80\x80\x80", 1},
        {"lead FF", "\xFF", 1},
        {"cut after lead", "\xE2", 1},
        {"cut after two of three", "\xE2\x82", 2},
        {"continuation missing before ASCII",
         "\xE2\x82"
         "A",
         2},
        {"four-byte cut short", "\xF0\x9F\x98", 3},
    };
    for (const Case& c : cases) {
        Utf8Char read = DecodeUtf8(c.bytes);
        EXPECT_FALSE(read.valid) << c.name;
        EXPECT_EQ(read.length, c.skipped) << c.name;
        EXPECT_EQ(FirstInvalidUtf8("ok" + c.bytes), 2u) << c.name;
    }
}

TEST(Utf8, FindsTheFirstInvalidByteAndCounts) {
    const std::string text = "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xF0\x9F\x98\x80";  // "zażółć 😀"
    // The text's size as the answer means that nothing invalid was found.
    EXPECT_EQ(FirstInvalidUtf8(text), text.size());
    EXPECT_EQ(CountUtf8(text), 8u);
    EXPECT_EQ(CountUtf8(""), 0u);
    // "Ã¤" is what a Windows-1252 reading of "ä" shows; as UTF-8 bytes it is
    // valid, but its Windows-1252 bytes are not.
    EXPECT_EQ(FirstInvalidUtf8("\xC3\xA4"), 2u);
    EXPECT_EQ(FirstInvalidUtf8("ab\xE4"
                               "c"),
              2u);
    // The bad byte counts as one character: a, b, E4 and c make 4. The literal is split because c
    // is a hex digit and would join the escape.
    EXPECT_EQ(CountUtf8("ab\xE4"
                        "c"),
              4u);
}

}  // namespace
}  // namespace zelta
