// The whole-text converter on any bytes: reading them as Windows-1252 and
// back gives the very bytes; reading them as UTF-8 either names misfits or
// gives a text that converts back to the input; misfits lie within the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string utf8 = zelta::Windows1252ToUtf8(text);
    zelta::Windows1252Text back = zelta::Utf8ToWindows1252(utf8);
    if (!back.misfits.empty() || back.bytes != text) std::abort();

    zelta::Windows1252Text as_utf8 = zelta::Utf8ToWindows1252(text);
    if (as_utf8.misfits.empty()) {
        if (zelta::Windows1252ToUtf8(as_utf8.bytes) != text) std::abort();
        return 0;
    }
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n' ? 1 : 0;
    for (const zelta::Misfit& misfit : as_utf8.misfits) {
        if (misfit.line == 0 || misfit.line > lines || misfit.column == 0 || misfit.column > size) {
            std::abort();
        }
    }
    return 0;
}
