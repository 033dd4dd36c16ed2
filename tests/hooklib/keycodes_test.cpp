/*
 * Checks key codes such as 30_CS against their scan byte and modifier bits, and map texts against
 * their escaped form. The tables pair an input with its exact output, and for both conversions a
 * further test runs the writer and then the reader and expects the starting value back. CodeKey
 * fills the caller's buffer, DecodeKey returns 0 or -1 and writes through pointers, and the two
 * escape functions rewrite the text in place.
 */
#include "hooklib/core/keycodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zelta {
namespace {

// Shift counts 1, Ctrl 2 and Alt 4, and the letters come in the order C, A, S: 3 is 2 + 1 and
// gives CS, 6 is 2 + 4 and gives CA.
TEST(CodeKey, WritesScanAndLetters) {
    struct Case {
        std::uint8_t scan, mods;
        const char* code;
    } cases[] = {
        {30, 3, "30_CS"}, {157, 0, "157_N"}, {7, 1, "7_S"}, {255, 7, "255_CAS"}, {1, 6, "1_CA"},
    };
    for (const auto& c : cases) {
        char code[kKeyCodeCapacity];
        EXPECT_STREQ(CodeKey(code, c.scan, c.mods), c.code);
    }
}

// The modifier results match a search for the letters in N..S..C..CS.A..AS.CA.CAS, with the
// position found divided by 3: .CA is first met at 17 and gives 5, S. at 3 gives 1.
TEST(DecodeKey, AcceptsWhatTheSearchFinds) {
    struct Case {
        const char* code;
        std::uint8_t scan, mods;
    } cases[] = {
        {"30_S", 30, 1},    {"030_S", 30, 1},    {" 30_S", 30, 1},  {"+30_S", 30, 1},
        {"$1E_S", 30, 1},   {"30_S_x", 30, 1},   {"30_.", 30, 0},   {"30_..", 30, 0},
        {"30_.S", 30, 0},   {"30_S.", 30, 1},    {"30_..C", 30, 1}, {"30_.CA", 30, 5},
        {"30_CS.A", 30, 3}, {"255_CAS", 255, 7}, {"1_N", 1, 0},     {"72_CA", 72, 6},
    };
    for (const auto& c : cases) {
        std::uint8_t scan = 0, mods = 0;
        ASSERT_EQ(DecodeKey(c.code, &scan, &mods), 0) << c.code;
        EXPECT_EQ(scan, c.scan) << c.code;
        EXPECT_EQ(mods, c.mods) << c.code;
    }
}

TEST(DecodeKey, RejectsEverythingElse) {
    for (const char* code : {"30", "30_", "_S", "0_N", "30 _S", "30_s", "30_SC", "1234_CAS",
                             "30_SA", "30_AC", "", "-30_S", "256_N", "286_N", "x_N"}) {
        // 99 is no valid modifier value, so finding it afterwards shows that mods was left alone.
        // The scan is not compared, because a code with a bad modifier part may already have
        // stored it.
        std::uint8_t scan = 99, mods = 99;
        EXPECT_EQ(DecodeKey(code, &scan, &mods), -1) << code;
        EXPECT_EQ(mods, 99) << code;
    }
}

// A caller must not use scan after a -1: 30_SC fails only once the 30 is stored, while 1234_CAS,
// one character longer than 255_CAS, leaves both outputs alone.
TEST(DecodeKey, TooLongWritesNothingBadModifierWritesScanOnly) {
    std::uint8_t scan = 99, mods = 99;
    EXPECT_EQ(DecodeKey("1234_CAS", &scan, &mods), -1);
    EXPECT_EQ(scan, 99);
    EXPECT_EQ(DecodeKey("30_SC", &scan, &mods), -1);
    EXPECT_EQ(scan, 30);
    EXPECT_EQ(mods, 99);
}

TEST(DecodeKey, RoundTripsEveryCode) {
    // Starts at 1 because DecodeKey refuses scan 0. The counter is wider than a byte, which would
    // wrap from 255 to 0 and never end the loop.
    for (unsigned scan = 1; scan <= 255; ++scan) {
        for (unsigned mods = 0; mods < 8; ++mods) {
            char code[kKeyCodeCapacity];
            CodeKey(code, static_cast<std::uint8_t>(scan), static_cast<std::uint8_t>(mods));
            std::uint8_t s = 0, m = 0;
            ASSERT_EQ(DecodeKey(code, &s, &m), 0) << code;
            ASSERT_EQ(s, scan);
            ASSERT_EQ(m, mods);
        }
    }
}

std::string Escape(const char* text, std::int16_t capacity) {
    char buffer[256] = {};
    std::strcpy(buffer, text);
    return EscapeText(buffer, capacity);
}

std::string Unescape(const char* text) {
    char buffer[256] = {};
    std::strcpy(buffer, text);
    return UnescapeText(buffer);
}

// The capacity includes the terminating null, and a space or backslash takes two characters. "ab
// cd e" needs 7 + 2 + 1 = 10 and just fits; "a b c d" needs 11 and is emptied, not cut.
TEST(EscapeText, EscapesWhenItFitsElseEmpties) {
    struct Case {
        const char* text;
        std::int16_t capacity;
        const char* stored;
    } cases[] = {
        {"ab cd e", 10, "ab\\scd\\se"},
        {"a b c d", 10, ""},
        {"plain", 6, "plain"},
        {"plain", 1, ""},
        {"a\\b", 5, "a\\\\b"},
        {"a\\b", 4, ""},
        {"", 1, ""},
        {" ", 3, "\\s"},
        {" ", 2, ""},
        {"long text", 0, ""},
        {"x", -5, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Escape(c.text, c.capacity), c.stored) << c.text << " in " << c.capacity;
    }
}

// A number keeps its low byte: 300 - 256 is 44, a comma. A backslash made by an escape is not read
// again, so \092s gives \s and not a space. Unknown escapes stay as written.
TEST(UnescapeText, ReadsEveryEscape) {
    struct Case {
        const char* stored;
        const char* text;
    } cases[] = {
        {"a\\sb\\\\c", "a b\\c"},
        {"\\065\\066", "AB"},
        {"\\300", ","},
        {"x\\qy", "x\\qy"},
        {"\\000abc", ""},
        {"ab\\000cd", "ab"},
        {"\\\\s", "\\s"},
        {"\\092s", "\\s"},
        {"\\1x3", ""},
        {"end\\", "end\\"},
        {"\\12", "\x0c"},
        {"\\6", "\x06"},
        {"\\233t\\233", "\xe9t\xe9"},
        {"\\s\\s", "  "},
        {"\\9", "\t"},
        {"\\90", "Z"},
        {"\\999", "\xe7"},  // 9 is a digit; 999 is 231 + 3 * 256
    };
    for (const auto& c : cases) EXPECT_EQ(Unescape(c.stored), c.text) << c.stored;
}

// In a UTF-8 text a digit escape stands for the same character as in a
// Windows-1252 one, and only there "\u{...}" stands for a code point.
TEST(UnescapeText, ReadsUtf8TextsInCharacters) {
    struct Case {
        const char* stored;
        const char* utf8;
        const char* windows1252;
        bool ended_early;
    } cases[] = {
        {"\\233t\\128", "\u00e9t\u20ac", "\xe9t\x80", false},
        {"\\129", "\xc2\x81", "\x81", false},  // undefined byte: its C1 control
        {"\\u{1F600}\\u{e9}", "\U0001F600\u00e9", "\\u{1F600}\\u{e9}", false},
        {"\\u{10FFFF}", "\U0010FFFF", "\\u{10FFFF}", false},
        {"\\u{D800}\\u{110000}", "\\u{D800}\\u{110000}", "\\u{D800}\\u{110000}", false},
        {"\\u{}\\u{1234567}\\u{41", "\\u{}\\u{1234567}\\u{41", "\\u{}\\u{1234567}\\u{41", false},
        {"\\\\u{41}", "\\u{41}", "\\u{41}", false},
        {"a\\u{0}b", "a", "a\\u{0}b", true},
        {"\u017c\\s\\u{301}e", "\u017c \u0301e", "\u017c \\u{301}e", false},
    };
    for (const auto& c : cases) {
        char buffer[256] = {};
        std::strcpy(buffer, c.stored);
        bool ended_early = false;
        UnescapeText(buffer, &ended_early, TextEncoding::kUtf8);
        EXPECT_EQ(std::string(buffer), c.utf8) << c.stored;
        EXPECT_EQ(ended_early, c.ended_early) << c.stored;
        EXPECT_EQ(Unescape(c.stored), c.windows1252) << c.stored;
    }
}

// The capacity of 80 has room for these texts once escaped, so none is emptied. \065 must come
// back as four characters, not as A.
TEST(UnescapeText, UndoesEscapeText) {
    const char* texts[] = {"a b",   "\\",    "\\\\s", " lead",         "trail ",
                           "\\065", "x\\sy", "",      "all  spaces  ", "\xe9\\ \\"};
    for (const char* text : texts) {
        char buffer[256] = {};
        std::strcpy(buffer, text);
        EscapeText(buffer, 80);
        EXPECT_EQ(std::string(UnescapeText(buffer)), text);
    }
}

}  // namespace
}  // namespace zelta
