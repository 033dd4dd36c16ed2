#include "config/find_map_selector.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/texts.h"
#include "config/key_list.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "zeltalib.h"

namespace zelta::config {

namespace {

// Room for the longest map name the system writes (a dead-key map's 16
// characters, four bytes each in UTF-8) and one more, so that a longer value
// never passes for it.
constexpr int kNameCapacity = kDeadMapNameLength * 4 + 2;

}  // namespace

char* FindMapSelector(char* result, std::size_t capacity, std::uint8_t map,
                      const char* config_file) {
    std::string name = MAPBYINDEX(map);
    result[0] = '\0';
    std::vector<std::string> keys =
        ReadKeyNames(config_file, kSectionSelectors, kSelectorKeysCapacity);
    for (const std::string& key : keys) {
        char value[kNameCapacity];
        profile::GetPrivateProfileString(kSectionSelectors, key.c_str(), "", value, kNameCapacity,
                                         config_file);
        if (!EqualNames(value, name.c_str()) || key.size() >= capacity) continue;
        std::memcpy(result, key.c_str(), key.size() + 1);
        break;
    }
    return result;
}

}  // namespace zelta::config
