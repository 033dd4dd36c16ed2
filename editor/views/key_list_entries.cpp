#include "editor/views/key_list_entries.h"

#include <cstring>

#include "config/key_list.h"
#include "editor/keys/key_names.h"
#include "hooklib/core/dead_key.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

// The key list shows at most 9 characters of a key's name.
constexpr int kKeyNameCapacity = 10;
// Spoken names give the whole name.
constexpr int kSpokenNameCapacity = 64;
// "» [" in Windows-1252.
constexpr const char* kSelectorOpen = "\t\xBB [";

// "", " with Shift", " with Ctrl and Alt", " with Shift, Ctrl and Alt".
std::string SpokenModifiers(std::uint8_t modifiers) {
    static constexpr const char* kNames[] = {"Shift", "Ctrl", "Alt"};
    std::vector<const char*> held;
    for (unsigned bit = 0; bit < std::size(kNames); ++bit) {
        if (modifiers & (1u << bit)) held.push_back(kNames[bit]);
    }
    std::string words;
    for (std::size_t i = 0; i < held.size(); ++i) {
        words += i == 0 ? " with " : i + 1 == held.size() ? " and " : ", ";
        words += held[i];
    }
    return words;
}

// What the key does, in words: the map it selects, the dead key's follow-up
// map and default text, or its replacement text.
std::string SpokenAction(const std::string& text, bool selector) {
    if (selector) return "selects " + text;
    if (IsLoadedDeadKey(text.c_str())) {
        const DeadKeyValue dead = ParseDeadKey(text.c_str(), text.size());
        std::string words = "dead key " + std::string(dead.map, dead.map_length);
        if (dead.default_length > 0)
            words += ", else " + std::string(dead.default_text, dead.default_length);
        return words;
    }
    return text.empty() ? "no text" : text;
}

std::string SpokenName(std::uint8_t scan, std::uint8_t modifiers, const std::string& text,
                       bool selector) {
    return KeyName(scan, kSpokenNameCapacity) + SpokenModifiers(modifiers) + ": " +
           SpokenAction(text, selector);
}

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
                           value, std::uint32_t{scan} * 65536u + modifiers,
                           SpokenName(scan, modifiers, value, selectors)};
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
