/*
 * Turns scan bytes and key codes into the short texts the editor shows. KeyName asks the installed
 * keyboard layout first and falls back on the fixed name table; KeyCodeDisplay decodes a key code
 * and joins that name to a modifier suffix. Both read one process-wide layout, so it has to be
 * installed before names are asked for.
 */
#include "editor/keys/key_names.h"

#include <array>
#include <cstring>
#include <string>

#include "editor/keys/key_name_table.h"
#include "hooklib/core/dead_key.h"
#include "platform/hook/keys/pc_keys.h"
#include "zeltalib.h"

namespace zelta::app {

namespace {

// Built on first use, whatever the order of static initialization, and null until
// UseKeyboardLayout fills it.
std::unique_ptr<KeyboardLayout>& Layout() {
    static std::unique_ptr<KeyboardLayout> layout;
    return layout;
}

// The character of the user's layout that names a character key, if any.
std::optional<unsigned char> LayoutCharacter(std::uint8_t scan) {
    if (!Layout() || !IsCharacterKey(scan)) return std::nullopt;
    const hook::keys::PcKey* key = hook::keys::FromScan(scan);
    if (key == nullptr) return std::nullopt;
    return Layout()->Character(key->evdev);
}

// The capacity of KeyName in the selector label: 6 characters of the name.
constexpr int kLabelNameCapacity = 7;

}  // namespace

void UseKeyboardLayout(std::unique_ptr<KeyboardLayout> layout) {
    Layout() = std::move(layout);
}

std::string KeyName(std::uint8_t scan, int capacity) {
    std::string name;
    if (std::optional<unsigned char> character = LayoutCharacter(scan)) {
        name.assign(1, static_cast<char>(*character));
    } else if (const char* known = PlatformKeyName(scan)) {
        name = known;
    }
    // The capacity counts a terminator: 7 leaves 6 characters, so a 9-character name loses its
    // last 3.
    if (name.size() > static_cast<std::size_t>(capacity - 1)) name.resize(capacity - 1);
    return name;
}

const char* ModifierSuffix(unsigned modifier_index) {
    // The index is a sum of bits, 1 for S, 2 for C and 4 for A: 5 = 4 + 1 gives "(SA)".
    static constexpr std::array<const char*, 8> kSuffixes = {"",    "(S)",  "(C)",  "(SC)",
                                                             "(A)", "(SA)", "(CA)", "(SCA)"};
    return modifier_index < kSuffixes.size() ? kSuffixes[modifier_index] : "";
}

std::string KeyCodeDisplay(const char* key_code) {
    std::uint8_t scan = 0;
    std::uint8_t modifiers = 0;
    if (DECODE(key_code, &scan, &modifiers) != 0) return {};
    return KeyName(scan, kLabelNameCapacity) + " " + ModifierSuffix(modifiers);
}

bool IsLoadedDeadKey(const char* text) {
    DeadKeyValue value = ParseDeadKey(text, std::strlen(text));
    if (!value.dead || value.map_length < 2) return false;
    // The map comes as a pointer and a length, while INDEXBYMAP is given a terminated string,
    // hence the copy.
    std::string name(value.map, value.map_length);
    return INDEXBYMAP(name.c_str()) != 0;
}

}  // namespace zelta::app
