#include "editor/views/key_list_entries.h"

#include "config/key_list.h"
#include "editor/keys/key_names.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

// The key list shows at most 9 characters of a key's name.
constexpr int kKeyNameCapacity = 10;
// "» [" in Windows-1252.
constexpr const char* kSelectorOpen = "\t\xBB [";

}  // namespace

std::vector<KeyListEntry> ReadKeyListEntries(const char* config_file, const char* section,
                                             bool selectors) {
    std::vector<KeyListEntry> entries;
    for (const std::string& key :
         config::ReadKeyNames(config_file, section, config::kSectionKeysCapacity)) {
        std::uint8_t scan = 0;
        std::uint8_t modifiers = 0;
        if (DECODE(key.c_str(), &scan, &modifiers) != 0) continue;
        char value[config::kValueCapacity];
        profile::GetPrivateProfileString(section, key.c_str(), "", value, sizeof value,
                                         config_file);
        STRDECODE(value);
        KeyListEntry entry{KeyName(scan, kKeyNameCapacity) + "\t" + ModifierSuffix(modifiers),
                           value, std::uint32_t{scan} * 65536u + modifiers};
        if (selectors) {
            entry.key_text += kSelectorOpen + entry.text + "]";
            entry.text.clear();
        }
        if (IsLoadedDeadKey(entry.text.c_str())) {
            entry.key_text += "\t" + entry.text;
            entry.text.clear();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace zelta::app
