// STRDECODE, and its UTF-8 form, in place on any text: each stays inside the
// text and never makes it longer; a valid UTF-8 text stays valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    std::vector<char> utf8 = text;
    std::size_t before = std::strlen(text.data());
    char* result = STRDECODE(text.data());
    if (result != text.data() || std::strlen(result) > before) std::abort();

    bool valid = zelta::FirstInvalidUtf8(std::string_view(utf8.data(), before)) == before;
    result = ZeltaDecodeText(utf8.data(), ZELTA_ENCODING_UTF8);
    std::size_t after = std::strlen(result);
    if (result != utf8.data() || after > before) std::abort();
    if (valid && zelta::FirstInvalidUtf8(std::string_view(result, after)) != after) std::abort();
    return 0;
}
