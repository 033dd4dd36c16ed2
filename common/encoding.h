// Converting whole texts between Windows-1252 and UTF-8, byte for byte where
// they agree, so that a file converted one way and back is the file again.
//
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// convert to the C1 controls of the same number, and back, so that no byte of
// a file is ever lost by a conversion.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelta {

// The UTF-8 form of a Windows-1252 text.
std::string Windows1252ToUtf8(std::string_view text);

// A character of a UTF-8 text that Windows-1252 lacks, or bytes that are not
// UTF-8 (code 0), where it stands: line from 1 (lines end at "\n"), column
// from 1 in characters.
struct Misfit {
    std::size_t line = 0;
    std::size_t column = 0;
    char32_t code = 0;
};

struct Windows1252Text {
    std::string bytes;            // complete only when misfits is empty
    std::vector<Misfit> misfits;  // in text order
};

// The Windows-1252 form of a UTF-8 text, or what keeps it from having one.
Windows1252Text Utf8ToWindows1252(std::string_view text);

}  // namespace zelta
