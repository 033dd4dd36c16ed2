/*
 * Checks the conversion of whole texts between Windows-1252 and UTF-8. Toward UTF-8 each of the
 * 256 bytes has a form, so nothing is refused; toward Windows-1252 the characters without a byte
 * come back as misfits with line, column and code, beside the converted bytes.
 */
#include "common/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace zelta {
namespace {

TEST(Encoding, EveryWindows1252ByteGoesThereAndBack) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    std::string utf8 = Windows1252ToUtf8(all);
    Windows1252Text back = Utf8ToWindows1252(utf8);
    EXPECT_TRUE(back.misfits.empty());
    EXPECT_EQ(back.bytes, all);
}

TEST(Encoding, ConvertsToUtf8AsTheCodePageSays) {
    struct Case {
        std::string windows1252;
        std::string utf8;
    };
    const Case cases[] = {
        {"plain\r\n", "plain\r\n"},
        {"\xE4", "\xC3\xA4"},              // ä
        {"\x80", "\xE2\x82\xAC"},          // €
        {"\x9F", "\xC5\xB8"},              // Ÿ
        {"\x81\x9D", "\xC2\x81\xC2\x9D"},  // undefined bytes as C1 controls
        {"\xC3\xA4", "\xC3\x83\xC2\xA4"},  // "Ã¤" stays what it was
    };
    for (const Case& c : cases) EXPECT_EQ(Windows1252ToUtf8(c.windows1252), c.utf8);
}

TEST(Encoding, NamesWhatWindows1252Lacks) {
    // "za" "ż" "ó" "ł" "ć" on line 1, then a line with an emoji and a bad byte.
    const std::string text = "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\nA=\xF0\x9F\x98\x80\xFF\n";
    Windows1252Text result = Utf8ToWindows1252(text);
    ASSERT_EQ(result.misfits.size(), 5u);
    struct Expected {
        std::size_t line, column;
        char32_t code;
    };
    // Lines and columns count from 1, and columns count characters, not bytes: ó takes two bytes
    // and fits, and ł after it is column 5. The byte FF is no character, so its code is 0.
    const Expected expected[] = {
        {1, 3, 0x17C}, {1, 5, 0x142}, {1, 6, 0x107}, {2, 3, 0x1F600}, {2, 4, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(result.misfits[i].line, expected[i].line) << i;
        EXPECT_EQ(result.misfits[i].column, expected[i].column) << i;
        EXPECT_EQ(static_cast<unsigned>(result.misfits[i].code),
                  static_cast<unsigned>(expected[i].code))
            << i;
    }
    EXPECT_TRUE(Utf8ToWindows1252("caf\xC3\xA9\n").misfits.empty());
    EXPECT_EQ(Utf8ToWindows1252("caf\xC3\xA9\n").bytes, "caf\xE9\n");
}

}  // namespace
}  // namespace zelta
