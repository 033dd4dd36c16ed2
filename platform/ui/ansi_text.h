// Windows-1252 texts at the edge of the widgets.
//
// Behind the toolkit every text is a string of Windows-1252 bytes; Qt holds
// Unicode. These two conversions are inverse for every byte 1 to 255: the
// five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for the control characters U+0081 and so on, like the other
// bytes from 0x80 to 0xFF that Latin-1 maps to themselves.
#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <string>
#include <string_view>

namespace zelta::ui {

// Every byte becomes one character.
QString FromAnsi(std::string_view text);

// Every character becomes one byte; a character that Windows-1252 lacks
// becomes "?".
std::string ToAnsi(QStringView text);

// True when every character of text has a byte, so ToAnsi keeps it.
bool IsAnsi(QStringView text);

// Copies at most count - 1 bytes of text and a terminating zero into buffer,
// like WM_GETTEXT, and returns the number of bytes copied without the zero.
// count 0 copies nothing. REQUIRES: buffer has room for count bytes.
std::size_t CopyText(char* buffer, std::size_t count, std::string_view text);

}  // namespace zelta::ui
