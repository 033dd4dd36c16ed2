// The strict UTF-8 reader on any bytes: it always moves on, the valid code
// points it reads write back to the very bytes they came from, and the first
// invalid offset is where reading first fails.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t first_invalid = text.size();
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        zelta::Utf8Char c = zelta::DecodeUtf8(text.substr(at));
        if (c.length == 0 || c.length > zelta::kMaxUtf8Length || at + c.length > text.size()) {
            std::abort();
        }
        if (c.valid) {
            char bytes[zelta::kMaxUtf8Length];
            std::size_t length = zelta::EncodeUtf8(c.code, bytes);
            if (length != c.length || std::memcmp(bytes, text.data() + at, length) != 0)
                std::abort();
        } else if (first_invalid == text.size()) {
            first_invalid = at;
        }
        at += c.length;
    }
    if (zelta::FirstInvalidUtf8(text) != first_invalid) std::abort();
    if (zelta::CountUtf8(text) != count) std::abort();
    return 0;
}
