/*
 * Pins down small helpers for C strings: trimming, splitting into fields, reading and writing
 * numbers, appending and comparing names. They do not depend on one another here; those that
 * produce text write it into the caller's buffer, and the tables concentrate on edge cases.
 */
#include "common/texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zelta {
namespace {

TEST(TrimSpaces, RemovesOnlySpacesAtBothEnds) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"  a b  ", "a b"}, {"    ", ""}, {"", ""}, {"\ta\t", "\ta\t"}, {" x", "x"}, {"x ", "x"},
    };
    for (const auto& c : cases) {
        // TrimSpaces works in place, so it gets a writable copy of the literal.
        char buffer[32];
        std::strcpy(buffer, c.in);
        TrimSpaces(buffer);
        EXPECT_STREQ(buffer, c.out) << '"' << c.in << '"';
    }
}

TEST(FieldCount, CountsSeparatorsAfterTheFirstCharacter) {
    // A separator in first place is not counted: ",a,b" has two separators and gives 2, "," gives
    // 1. An empty text still counts as one field.
    struct Case {
        const char* text;
        unsigned count;
    } cases[] = {
        {"", 1}, {"abc", 1}, {"a,b", 2}, {",a", 1}, {",a,b", 2}, {"a,,b", 3}, {"a,", 2}, {",", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldCount(c.text, ','), c.count) << c.text;
}

TEST(GetField, SplitsLikeTheCountSays) {
    // Fields count from 1; 0 gives the whole text and a number past the end gives "".
    struct Case {
        const char* text;
        unsigned n;
        const char* field;
    } cases[] = {
        {"a,b,c", 0, "a,b,c"}, {"a,b,c", 1, "a"}, {"a,b,c", 3, "c"}, {"a,b,c", 4, ""},
        {",a", 1, ""},         {",a", 2, "a"},    {"a,,b", 2, ""},   {"a,,b", 3, "b"},
        {"30,S,x", 2, "S"},    {"30", 2, ""},
    };
    for (const auto& c : cases) {
        char result[32];
        EXPECT_STREQ(GetField(result, c.text, ',', c.n), c.field) << c.text << " #" << c.n;
    }
}

TEST(TextToLong, ReadsDecimalAndHexOrGivesZero) {
    // 0 is also the answer for unreadable text, so a caller cannot tell it from a real zero. Hex
    // digits fill 32 bits, hence $FFFFFFFF is -1, while a decimal number must fit the signed
    // range. Leading spaces pass; a tab or a trailing space does not.
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"30", 30},
        {"  30", 30},
        {"+30", 30},
        {"-30", -30},
        {"$1E", 30},
        {"$1e", 30},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$123456789", 0},
        {"$", 0},
        {"", 0},
        {"+", 0},
        {"30 ", 0},
        {"3x", 0},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"99999999999", 0},
        {"030", 30},
        {"\t5", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToLong(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumberToText, RightAlignsInTheWidth) {
    // The width is a minimum: 100 in width 2 is written whole.
    struct Case {
        std::int32_t value;
        unsigned width;
        const char* text;
    } cases[] = {
        {5, 2, " 5"}, {12, 2, "12"}, {100, 2, "100"}, {0, 2, " 0"},
        {7, 0, "7"},  {-3, 0, "-3"}, {-3, 4, "  -3"}, {INT32_MIN, 0, "-2147483648"},
    };
    for (const auto& c : cases) {
        char buffer[16];
        EXPECT_STREQ(NumberToText(buffer, c.value, c.width), c.text) << c.value;
    }
}

TEST(AppendTexts, AppendsInOrder) {
    char buffer[32] = "30";
    EXPECT_STREQ(AppendTexts(buffer, "_", "C", "A", "S"), "30_CAS");
    EXPECT_STREQ(AppendTexts(buffer, "", "!"), "30_CAS!");
}

TEST(EqualNames, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(EqualNames("MyMap", "MYMAP"));
    EXPECT_FALSE(EqualNames("MyMap", "MyMap2"));
    EXPECT_FALSE(EqualNames("\xe9t\xe9", "\xc9T\xc9"));  // é and É differ
    EXPECT_TRUE(EqualNames("", ""));
}

}  // namespace
}  // namespace zelta
