// DECODE on any text: it reads nothing past the terminator, and what it
// accepts names a key that CODE writes back as a code DECODE reads the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zeltalib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    std::uint8_t scan = 0, modifiers = 0;
    if (DECODE(text.data(), &scan, &modifiers) != 0) return 0;
    // A modifier index: Shift 1, Ctrl 2, Alt 4.
    if (modifiers > 7) std::abort();
    char code[8];
    CODE(code, scan, modifiers);
    if (std::strlen(code) > 7) std::abort();
    std::uint8_t scan2 = 0, modifiers2 = 0;
    if (DECODE(code, &scan2, &modifiers2) != 0 || scan2 != scan || modifiers2 != modifiers) {
        std::abort();
    }
    return 0;
}
