#include "hooklib/core/text_encoding.h"

#include "common/texts.h"
#include "hooklib/core/schema.h"

namespace zelta {

namespace {

// Long enough for every value that could name an encoding, and one more
// byte, so that "UTF-8x" does not read as "UTF-8".
constexpr int kEncodingValueCapacity = 16;

}  // namespace

TextEncoding EncodingOf(bool byte_order_mark, const char* encoding_value) {
    if (byte_order_mark) return TextEncoding::kUtf8;
    if (encoding_value != nullptr && EqualNames(encoding_value, kEncodingUtf8)) {
        return TextEncoding::kUtf8;
    }
    return TextEncoding::kWindows1252;
}

TextEncoding ReadEncoding(const ConfigReader& file) {
    char value[kEncodingValueCapacity];
    file.ReadString(config::kSectionSettings, kKeyEncoding, "", value, kEncodingValueCapacity);
    return EncodingOf(file.HasByteOrderMark(), value);
}

bool KnownEncodingValue(const char* encoding_value) {
    if (encoding_value == nullptr || *encoding_value == '\0') return true;
    return EqualNames(encoding_value, kEncodingUtf8) ||
           EqualNames(encoding_value, kEncodingWindows1252);
}

}  // namespace zelta
