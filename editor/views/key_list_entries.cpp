/*
 * Turns the keys of one configuration section into rows for a key list, each with a display name,
 * a text, a packed key number and a spoken description. ReadKeyListEntries decodes each key name,
 * fetches its value through ReadReplacementText and skips the key when either step fails. The
 * loaded encoding decides both how values are read and whether Windows-1252 names are converted,
 * so that names and values in a row match.
 */
#include "editor/views/key_list_entries.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "common/encoding.h"
#include "common/utf8.h"
#include "config/key_list.h"
#include "editor/keys/key_names.h"
#include "hooklib/core/dead_key.h"
#include "hooklib/core/loader.h"
#include "hooklib/core/maptable.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"
#include "zelta_keyboard.h"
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
    // The order follows the modifier bits: bit 0 is Shift, bit 1 Ctrl, bit 2 Alt.
    static constexpr const char* kNames[] = {"Shift", "Ctrl", "Alt"};
    std::vector<const char*> held;
    for (unsigned bit = 0; bit < std::size(kNames); ++bit) {
        if (modifiers & (1u << bit)) held.push_back(kNames[bit]);
    }
    std::string words;
    for (std::size_t i = 0; i < held.size(); ++i) {
        // The first-word test must come before the last-word test, or a single modifier would
        // start with " and ". Modifiers 5 give " with Shift and Alt".
        words += i == 0 ? " with " : i + 1 == held.size() ? " and " : ", ";
        words += held[i];
    }
    return words;
}

// What the key does, in words: the map it selects, the dead key's follow-up
// map and default text, or its replacement text.
std::string SpokenAction(const std::string& text, bool selector) {
    // A selector's text is a map name, so it is never tested as a dead key.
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
                       bool selector, TextEncoding encoding) {
    return InFileEncoding(KeyName(scan, kSpokenNameCapacity), encoding) +
           SpokenModifiers(modifiers) + ": " + SpokenAction(text, selector);
}

TextEncoding LoadedEncoding() {
    return ZeltaTextEncoding() == ZELTA_ENCODING_UTF8 ? TextEncoding::kUtf8
                                                      : TextEncoding::kWindows1252;
}

std::optional<std::string> ReadUtf8Text(const char* config_file, const char* section,
                                        const char* key) {
    std::vector<char> value(kUtf8StoredCapacity);
    profile::GetPrivateProfileString(section, key, "", value.data(), static_cast<int>(value.size()),
                                     config_file);
    const std::string_view stored(value.data());
    // FirstInvalidUtf8 gives the size when the whole text is valid; anything less rejects the
    // value before it is decoded.
    if (FirstInvalidUtf8(stored) != stored.size()) return std::nullopt;
    ZeltaDecodeText(value.data(), ZELTA_ENCODING_UTF8);
    const std::string_view text(value.data());
    // The limit counts characters, not bytes, so text with multi-byte characters may keep more
    // than kValueCapacity bytes.
    const std::size_t kept =
        BytesOfChars(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                     config::kValueCapacity - 1, TextEncoding::kUtf8);
    return std::string(text.substr(0, kept));
}

}  // namespace

std::optional<std::string> ReadReplacementText(const char* config_file, const char* section,
                                               const char* key) {
    // Only the UTF-8 path can return nullopt; the other one always yields a string, empty for a
    // missing key.
    if (LoadedEncoding() == TextEncoding::kUtf8) return ReadUtf8Text(config_file, section, key);
    char value[config::kValueCapacity];
    profile::GetPrivateProfileString(section, key, "", value, sizeof value, config_file);
    STRDECODE(value);
    return std::string(value);
}

std::string InFileEncoding(const std::string& windows1252, TextEncoding encoding) {
    return encoding == TextEncoding::kUtf8 ? Windows1252ToUtf8(windows1252) : windows1252;
}

std::vector<KeyListEntry> ReadKeyListEntries(const char* config_file, const char* section,
                                             bool selectors) {
    std::vector<KeyListEntry> entries;
    const TextEncoding encoding = LoadedEncoding();
    for (const std::string& key :
         config::ReadKeyNames(config_file, section, config::kSectionKeysCapacity)) {
        std::uint8_t scan = 0;
        std::uint8_t modifiers = 0;
        if (DECODE(key.c_str(), &scan, &modifiers) != 0) continue;
        const std::optional<std::string> value =
            ReadReplacementText(config_file, section, key.c_str());
        if (!value) continue;
        // The scan code sits above the low 16 bits and the modifiers, at most 255, below, so the
        // two cannot overlap: scan 30 with modifiers 3 gives 30 * 65536 + 3 = 1966083.
        KeyListEntry entry{InFileEncoding(KeyName(scan, kKeyNameCapacity), encoding) + "\t" +
                               ModifierSuffix(modifiers),
                           *value, std::uint32_t{scan} * 65536u + modifiers,
                           SpokenName(scan, modifiers, *value, selectors, encoding)};
        if (selectors) {
            // The map name moves into the key column, as in "name, tab, suffix, tab, » [Greek]".
            // The spoken name was already built from the value, so clearing the text does not
            // affect it.
            entry.key_text += InFileEncoding(kSelectorOpen, encoding) + entry.text + "]";
            entry.text.clear();
        }
        if (IsLoadedDeadKey(entry.text.c_str())) {
            // The dead key's notation becomes a third tab-separated part, and the text is left
            // empty.
            entry.key_text += "\t" + entry.text;
            entry.text.clear();
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace zelta::app
