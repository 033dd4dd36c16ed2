#include "editor/commands/key_commands.h"

#include <algorithm>
#include <cstring>

#include "common/texts.h"
#include "config/find_map_selector.h"
#include "config/map_names.h"
#include "editor/commands/config_file.h"
#include "hooklib/core/dead_key.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"

namespace zelta::app {

namespace {

constexpr const char* kOkButton = "OK";

MessageBoxText TooLong() {
    return {"Text too long",
            "\r\nThis replacement text cannot be stored: each space and each backslash counts "
            "twice, and the stored text holds at most 79 characters.\r\n\r\nNothing was changed.",
            kOkButton};
}

MessageBoxText BadName() {
    return {"Bad map name",
            "\r\nA dead key's map name may not contain \",\", \"=\", \"[\", \"]\" or control "
            "characters, and may not be the name of a section of the settings.\r\n\r\n"
            "Nothing was changed.",
            kOkButton};
}

Outcome Telling(MessageBoxText message) {
    Outcome outcome;
    outcome.message = std::move(message);
    return outcome;
}

bool Write(const char* section, const char* key, const char* value, const std::string& file) {
    return WriteConfigValue(section, key, value, file);
}

std::string Read(const char* section, const char* key, const std::string& file) {
    char value[config::kValueCapacity];
    profile::GetPrivateProfileString(section, key, "", value, sizeof value, file.c_str());
    return value;
}

std::string KeyCode(Library& library, EditedKey key) {
    return library.Code(key.scan, key.modifier_index);
}

// The stored form of text in a buffer of the capacity that the library reads
// back; false when it does not fit (STRCODE then gives the empty text).
bool Escape(Library& library, const char* text, char (&stored)[config::kValueCapacity]) {
    library.Escape(text, stored, static_cast<std::int16_t>(sizeof stored));
    return stored[0] != '\0' || text[0] == '\0';
}

}  // namespace

Outcome AddAssignment(const std::string& file, Library& library, EditedKey key, const char* text) {
    const std::uint8_t selected = library.Selected();
    if (selected == 0 || key.scan == 0) return {};
    // A text whose stored form does not fit would be stored empty.
    char stored[config::kValueCapacity];
    if (!Escape(library, text, stored)) return Telling(TooLong());
    Outcome outcome;
    const char* value = text[0] == '\0' ? nullptr : stored;
    const std::string map = library.MapByIndex(selected);
    outcome.write_failed = !Write(map.c_str(), KeyCode(library, key).c_str(), value, file);
    library.LoadAMap(selected);
    outcome.refresh = {ViewPart::kKeyLists};
    return outcome;
}

Outcome MakeMapSelector(const std::string& file, Library& library, EditedKey key) {
    Outcome outcome;
    outcome.refresh = {ViewPart::kSelectorLabel};
    if (key.scan == 0) return outcome;
    const std::uint8_t selected = library.Selected();
    const std::string map = library.MapByIndex(selected);
    const std::string key_code = KeyCode(library, key);
    char old_key[config::kKeyCodeCapacity];
    config::FindMapSelector(old_key, sizeof old_key, selected, file.c_str());
    if (!Write(config::kSectionSelectors, key_code.c_str(), map.c_str(), file)) {
        outcome.write_failed = true;
    } else if (old_key[0] != '\0' && !EqualNames(old_key, key_code.c_str())) {
        Write(config::kSectionSelectors, old_key, nullptr, file);
    }
    outcome.text = kSelectorText;
    library.LoadAMap(0);
    outcome.refresh = {ViewPart::kKeyLists, ViewPart::kSelectorLabel};
    return outcome;
}

Outcome RemoveAssignment(const std::string& file, Library& library, EditedKey key) {
    Outcome outcome;
    const std::string key_code = KeyCode(library, key);
    if (!Read(config::kSectionSelectors, key_code.c_str(), file).empty()) {
        outcome.write_failed = !Write(config::kSectionSelectors, key_code.c_str(), nullptr, file);
        library.LoadAMap(0);
        outcome.refresh.push_back(ViewPart::kSelectorLabel);
    } else {
        const std::uint8_t selected = library.Selected();
        const std::string map = library.MapByIndex(selected);
        outcome.write_failed = !Write(map.c_str(), key_code.c_str(), nullptr, file);
        library.LoadAMap(selected);
    }
    outcome.refresh.push_back(ViewPart::kKeyLists);
    outcome.refresh.push_back(ViewPart::kCurrentKey);
    return outcome;
}

bool CanMakeDeadKey(Library& library, EditedKey key) {
    return library.Selected() != 0 && key.scan != 0;
}

DeadKeyOffer OfferDeadKey(const char* text) {
    DeadKeyValue value = ParseDeadKey(text, std::strlen(text));
    if (!value.dead) return {};
    // The name without its "+".
    std::size_t name_length = std::min<std::size_t>(
        value.map_length - 1, static_cast<std::size_t>(config::kMapNameLength));
    std::size_t default_length = std::min<std::size_t>(
        value.default_length, static_cast<std::size_t>(config::kDeadDefaultTextLength));
    return {std::string(value.map + 1, name_length),
            std::string(value.default_text, default_length)};
}

Outcome MakeDeadKey(const std::string& file, Library& library, EditedKey key,
                    const std::string& name, const std::string& default_text) {
    char typed[config::kMapNameLength + 1];
    std::strncpy(typed, name.c_str(), sizeof typed - 1);
    typed[sizeof typed - 1] = '\0';
    TrimSpaces(typed);
    if (typed[0] == '\0') return {};
    const std::string map = std::string("+") + typed;
    std::string dead_text = map;
    if (!default_text.empty()) dead_text += "," + default_text;
    // A comma would end the name where the library reads it.
    if (!config::IsStorableMapName(map.c_str()) || map.find(',') != std::string::npos) {
        return Telling(BadName());
    }
    char stored[config::kValueCapacity];
    if (!Escape(library, dead_text.c_str(), stored)) return Telling(TooLong());

    Write(config::kSectionMaps, map.c_str(), "", file);
    // The text as the text field would hand it to Add.
    dead_text.resize(std::min<std::size_t>(dead_text.size(), config::kValueCapacity - 1));
    Outcome outcome = AddAssignment(file, library, key, dead_text.c_str());
    outcome.text = dead_text;
    library.LoadMaps();
    outcome.refresh.push_back(ViewPart::kAll);
    return outcome;
}

}  // namespace zelta::app
