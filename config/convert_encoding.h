// Converting a configuration or exchange file between its two encodings,
// Windows-1252 and UTF-8 (hooklib/core/text_encoding.h says which a file is).
//
// The whole file is converted: every line stays, in its order and with its
// line break, and means what it meant. To UTF-8, section ZELTA gains
// Encoding=UTF-8 (the section is made at the end of the file when there is
// none), and a "\u{" in a value of a map or of Selectors, a backslash and
// text in Windows-1252, becomes "\\u{". To Windows-1252, the Encoding key and
// a byte order mark go, "\u{...}" escapes in those values become their
// character (a decimal escape for a control or a digit, "\s" for a space,
// "\\" for a backslash). Decimal escapes mean the same in both encodings and
// are never touched. A Windows-1252 file converted to UTF-8 and back is the
// same bytes, but for a "\u{" of a map, which comes back as "\\u{", the form
// the editor writes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "hooklib/core/text_encoding.h"

namespace zelta::config {

// What keeps a UTF-8 file from being Windows-1252: a character Windows-1252
// lacks, written or as "\u{...}", or bytes that are not UTF-8.
struct EncodingMisfit {
    int line = 0;            // from 1
    std::size_t column = 0;  // from 1, in characters of the line as written
    char32_t code = 0;       // the character; 0 for bytes that are not UTF-8 (a
                             // run of them is one misfit)
    bool escaped = false;    // written as "\u{...}"
};

struct ConvertedBytes {
    std::string bytes;                    // complete only when misfits is empty
    std::vector<EncodingMisfit> misfits;  // in file order
};

// The encoding the bytes of a file are in, as the library reads them.
TextEncoding EncodingOfBytes(std::string_view bytes);

// The bytes of a file in encoding `to`, or the misfits that keep them from
// it (only towards Windows-1252).
// REQUIRES: EncodingOfBytes(bytes) != to.
ConvertedBytes ConvertBytes(std::string_view bytes, TextEncoding to);

// One value of a map or of Selectors (a stored text) in the other encoding,
// by ConvertBytes's rules; the misfits of ValueToWindows1252 are on line 1.
std::string ValueToUtf8(std::string_view windows1252_value);
ConvertedBytes ValueToWindows1252(std::string_view utf8_value);

// The characters of a UTF-8 text that Windows-1252 lacks (a value as
// written, escapes included), on line 1. For a caller that must ask before
// it writes such a text into a Windows-1252 file.
std::vector<EncodingMisfit> Windows1252Misfits(std::string_view utf8_text);

enum class ConvertStatus {
    kConverted,     // the file was rewritten in the new encoding
    kAlreadyThere,  // the file is in that encoding: nothing written
    kMisfits,       // characters do not fit: nothing written
    kMissing,       // no file there: nothing made
    kUnreadable,    // something there that cannot be read as a file
    kWriteFailed,   // the converted file could not be written: left as it was
};

struct ConvertResult {
    ConvertStatus status = ConvertStatus::kWriteFailed;
    std::vector<EncodingMisfit> misfits;  // for kMisfits
};

// Converts the file (a profile name or path, as profile.h resolves it) to
// encoding `to`: read, converted and written atomically under the profile
// lock, so that a write by another process before or after is never lost.
// Writes nothing unless the result is kConverted; a failure leaves the file
// as it was.
ConvertResult ConvertFile(const char* file, TextEncoding to);

// "UTF-8" or "Windows-1252".
const char* EncodingName(TextEncoding encoding);

// A misfit as a person reads it, without the line number: "ł" (U+0142), or
// bytes that are not UTF-8.
std::string DescribeMisfit(const EncodingMisfit& misfit);

}  // namespace zelta::config
