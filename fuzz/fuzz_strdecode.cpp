// STRDECODE in place on any text: it stays inside the text and never makes
// it longer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zeltalib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    std::size_t before = std::strlen(text.data());
    char* result = STRDECODE(text.data());
    if (result != text.data() || std::strlen(result) > before) std::abort();
    return 0;
}
