/*
 * Compares the code page's table with the C library's converter byte by byte and checks the way
 * back. What has no counterpart is 0 going to Unicode and nullopt coming back, so a caller has to
 * handle these gaps itself.
 */
#include "common/windows1252.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace zelta {
namespace {

// glibc's own CP1252 converter is the reference for every byte.
TEST(Windows1252, AgreesWithIconvOnEveryByte) {
    // UTF-32LE writes one code point as 4 bytes with no mark in front, so on a little-endian
    // machine it lands in out as a char32_t.
    iconv_t cd = iconv_open("UTF-32LE", "CP1252");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char32_t out = 0;
        char* in_p = &in;
        char* out_p = reinterpret_cast<char*>(&out);
        std::size_t in_left = 1, out_left = sizeof out;
        // Back to the initial state, so that a byte that failed leaves nothing behind for the
        // next.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
        char32_t reference = r == static_cast<std::size_t>(-1) ? 0 : out;
        if (b == 0) reference = 0;
        EXPECT_EQ(Windows1252ToUnicode(static_cast<std::uint8_t>(b)), reference) << "byte " << b;
        if (reference != 0) {
            EXPECT_EQ(UnicodeToWindows1252(reference), b) << "byte " << b;
        }
    }
    iconv_close(cd);
}

TEST(Windows1252, EuroTheFiveUndefinedBytesAndCharactersOutside) {
    EXPECT_EQ(Windows1252ToUnicode(0x80), U'\u20AC');
    for (std::uint8_t b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(Windows1252ToUnicode(b), 0u);
    for (char32_t c : {U'\u0000', U'\u0081', U'\u0416', U'\u20AD'}) {
        EXPECT_EQ(UnicodeToWindows1252(c), std::nullopt);
    }
}

}  // namespace
}  // namespace zelta
