#include "config/map_names.h"

#include <cstring>
#include <string>

#include "common/texts.h"
#include "common/utf8.h"
#include "config/key_list.h"
#include "hooklib/core/schema.h"

namespace zelta::config {

bool IsReservedSectionName(const char* name) {
    return EqualNames(name, kSectionMaps) || EqualNames(name, kSectionSelectors) ||
           EqualNames(name, kSectionSettings);
}

bool IsStorableMapName(const char* name, TextEncoding encoding) {
    std::size_t length = std::strlen(name);
    std::size_t characters = length;
    if (encoding == TextEncoding::kUtf8) {
        if (FirstInvalidUtf8(name) != length) return false;
        characters = CountUtf8(name);
    }
    std::size_t limit = name[0] == '+' ? kDeadMapNameLength : kMapNameLength;
    if (length == 0 || characters > limit || (name[0] == '+' && length == 1)) return false;
    if (name[0] == ' ' || name[length - 1] == ' ') return false;
    // A line that starts so is a comment in the file.
    if (name[0] == ';' || name[0] == '#') return false;
    for (const char* p = name; *p != '\0'; ++p) {
        auto byte = static_cast<unsigned char>(*p);
        if (byte < 32 || byte == 127 || *p == '[' || *p == ']' || *p == '=') return false;
    }
    // "<off>" is what the map lists show for no map.
    return !IsReservedSectionName(name) && std::strcmp(name, kOffName) != 0;
}

bool IsListedMap(const char* file, const char* name) {
    // Room for a UTF-8 file's names; a Windows-1252 file's list beyond what
    // the library loads is still a name the file holds.
    for (const std::string& map : ReadKeyNames(file, kSectionMaps, kUtf8MapListCapacity)) {
        if (EqualNames(map.c_str(), name)) return true;
    }
    return false;
}

}  // namespace zelta::config
