/*
 * Checks the conversion between Windows-1252 bytes and Qt strings in both directions, and the
 * copying of text into a buffer of fixed size. Bytes must survive the way there and back, whereas
 * characters the code page lacks are replaced and so cannot return.
 */
#include "platform/ui/ansi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zelta::ui {
namespace {

std::string AllBytes() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 1; b <= 255; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(AnsiText, EveryByteRoundTrips) {
    const std::string bytes = AllBytes();
    const QString text = FromAnsi(bytes);
    ASSERT_EQ(text.size(), 255);
    EXPECT_EQ(ToAnsi(text), bytes);
}

TEST(AnsiText, BytesMeanTheirWindows1252Characters) {
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    // Windows-1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D; they map to the
    // control characters of the same number, which lets them round-trip.
    const Case cases[] = {
        {0x41, u'A'},      {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x8D, u'\u008D'},
        {0x8F, u'\u008F'}, {0x90, u'\u0090'}, {0x9D, u'\u009D'}, {0x9F, u'\u0178'},
        {0x92, u'\u2019'}, {0xA0, u'\u00A0'}, {0xBB, u'\u00BB'}, {0xFF, u'\u00FF'},
    };
    for (const Case& c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(FromAnsi(byte), QString(QChar(c.character))) << int(c.byte);
    }
}

TEST(AnsiText, CharactersOutsideWindows1252BecomeQuestionMarks) {
    // An arrow, a CJK character and a character outside the basic plane
    // (one surrogate pair) are one "?" each.
    const QString text = QString::fromUtf8("a\u2192b\u4E2Dc\U0001F600d");
    EXPECT_EQ(ToAnsi(text), "a?b?c?d");
}

TEST(AnsiText, CopyTextCutsToTheCountLessTheTerminator) {
    struct Case {
        std::size_t count;
        const char* expected;
    };
    // The count includes the terminator: 4 leaves room for "abc", 5 fits all of "abcd", and 80
    // copies no more than the text has.
    const Case cases[] = {{1, ""}, {2, "a"}, {4, "abc"}, {5, "abcd"}, {80, "abcd"}};
    for (const Case& c : cases) {
        char buffer[100];
        // Filled with 'x' so that a missing terminator shows up as extra text.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        const std::size_t copied = CopyText(buffer, c.count, "abcd");
        EXPECT_STREQ(buffer, c.expected) << c.count;
        EXPECT_EQ(copied, std::string(c.expected).size());
    }
    // With a count of 0 there is no room even for the terminator, so nothing may be written.
    char untouched = 'x';
    EXPECT_EQ(CopyText(&untouched, 0, "abcd"), 0u);
    EXPECT_EQ(untouched, 'x');
}

}  // namespace
}  // namespace zelta::ui
