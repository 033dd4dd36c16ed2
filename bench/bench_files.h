// Configuration files for the benchmarks, written to a temporary folder.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "hooklib/core/key_rules.h"
#include "hooklib/core/maptable.h"

namespace zelta::bench {

inline std::string WriteTempFile(const std::string& text) {
    char pattern[] = "/tmp/zelta-bench-XXXXXX";
    std::string path = std::string(mkdtemp(pattern)) + "/zelta.ini";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A map section filled with keys of 1-byte texts until the map string is
// full: 3,267 bytes. Returns the scan byte of the last entry.
inline unsigned FillSection(std::string& text, const char* name, unsigned modifier_index,
                            const char* value) {
    text += std::string("[") + name + "]\n";
    std::size_t used = 2, per_entry = 3 + std::string(value).size();
    unsigned scan = 1, m = modifier_index, last = 0;
    while (used + per_entry <= kMapCapacity && scan < 255) {
        text += std::to_string(scan) + "_" + kModifierLetters[m] + "=" + value + "\n";
        used += per_entry;
        last = scan;
        if (++m == kModifierCount) {
            m = 0;
            ++scan;
        }
    }
    return last;
}

}  // namespace zelta::bench
