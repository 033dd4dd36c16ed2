// LOADMAPS on any configuration file, then every map selected in turn and
// keys pressed on the simulated keyboard: nothing crashes or reads past a
// buffer, and the table keeps its limits.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "zelta_keyboard.h"
#include "zeltalib.h"

namespace {

std::string Path() {
    static std::string path = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        pattern += "/zelta-fuzz-loadmaps-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::string file = pattern + "/zelta.ini";
        std::ofstream(file, std::ios::binary) << "";
        ZeltaSelectKeyboard("sim");
        INSTALL(0, file.c_str());
        return file;
    }();
    return path;
}

unsigned typed = 0;
void Count(void*, int op, std::uint32_t) {
    if (op == ZELTA_SIM_CHAR) ++typed;
}

void Press(std::uint8_t scan, std::uint8_t modifiers) {
    ZeltaSimSetKeyState(0x10, (modifiers & 1) ? -128 : 0);
    ZeltaSimSetKeyState(0x11, (modifiers & 2) ? -128 : 0);
    std::uint32_t data = 1u | (static_cast<std::uint32_t>(scan & 0x7F) << 16) |
                         ((scan & 0x80) ? 1u << 24 : 0) | ((modifiers & 4) ? 1u << 29 : 0);
    KEYBOARDHOOK(0, 'A', data);
    KEYBOARDHOOK(0, 'A', data | (3u << 30));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string path = Path();
    // The first bytes choose keys to press, the rest is the file.
    std::size_t keys = size < 16 ? size : 16;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + keys),
               static_cast<std::streamsize>(size - keys));
    ZeltaSimSetSink(&Count, nullptr);
    LOADMAPS();
    unsigned count = GETLOADEDMAPS();
    if (count > 100) std::abort();
    for (unsigned map = 1; map <= count; ++map) {
        const char* name = MAPBYINDEX(static_cast<std::uint8_t>(map));
        // Names are kept as the file has them, even longer than an editor makes them.
        if (name == nullptr || name[0] == '\0') std::abort();
        // The last map of that name (names match without case).
        if (INDEXBYMAP(name) < map) std::abort();
    }
    for (unsigned map = 0; map <= count; ++map) {
        SELECTMAP(static_cast<std::uint8_t>(map));
        for (std::size_t i = 0; i + 1 < keys; i += 2) Press(data[i], data[i + 1] & 7);
    }
    // A dead key may be pending: the next input starts without it.
    SELECTMAP(0);
    ZeltaSimSetSink(nullptr, nullptr);
    return 0;
}
