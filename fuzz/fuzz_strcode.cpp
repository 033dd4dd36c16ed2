// STRCODE in a buffer of exactly its capacity (or of the text, when that is
// longer): it writes nothing beyond, gives a text that fits the capacity or
// the empty text, and STRDECODE of a non-empty result is the text again.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zeltalib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    auto capacity = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    text = text.substr(0, text.find('\0'));
    std::size_t room = std::max<std::size_t>(text.size() + 1, capacity > 0 ? capacity : 0);
    std::vector<char> buffer(room, '\0');
    std::memcpy(buffer.data(), text.data(), text.size());
    char* result = STRCODE(buffer.data(), capacity);
    if (result != buffer.data()) std::abort();
    std::size_t length = std::strlen(result);
    if (length == 0) return 0;
    if (capacity <= 0 || length + 1 > static_cast<std::size_t>(capacity)) std::abort();
    if (std::string(STRDECODE(result)) != text) std::abort();
    return 0;
}
