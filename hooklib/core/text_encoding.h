// Which encoding the texts of a configuration or exchange file are in.
//
// A file is UTF-8 when it begins with the UTF-8 byte order mark or its
// section ZELTA holds Encoding=UTF-8 (key and value in any letter case);
// every other file is Windows-1252, byte for byte. Nothing is ever guessed
// from the bytes themselves.
#pragma once

#include <cstdint>

#include "hooklib/core/config_reader.h"

namespace zelta {

enum class TextEncoding : std::uint8_t { kWindows1252 = 0, kUtf8 = 1 };

inline constexpr const char* kKeyEncoding = "Encoding";  // of section ZELTA
inline constexpr const char* kEncodingUtf8 = "UTF-8";
inline constexpr const char* kEncodingWindows1252 = "Windows-1252";

// What the file's marks say. encoding_value is Encoding's value as read
// (nullptr or "" when the key is missing).
TextEncoding EncodingOf(bool byte_order_mark, const char* encoding_value);

// The encoding of the file the reader reads.
TextEncoding ReadEncoding(const ConfigReader& file);

// Whether an Encoding value names an encoding this version knows
// ("UTF-8" or "Windows-1252", any letter case); an empty value counts as
// known (Windows-1252). Anything else reads as Windows-1252, and tools say so.
bool KnownEncodingValue(const char* encoding_value);

}  // namespace zelta
