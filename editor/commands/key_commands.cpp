/*
 * Turns edits of a single key into lines of the configuration file and has the library reload what
 * they touch. The library supplies the key's code, the current map's name and the encoding; texts
 * are measured in that encoding before anything is written. Each command writes first and reloads
 * afterwards, so that the library reads what the file really holds, and returns an Outcome telling
 * the window what to show. MakeDeadKey stores its text through AddAssignment, and writes go
 * through WriteConfigValue, which keeps the copy of the file in step.
 */
#include "editor/commands/key_commands.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/texts.h"
#include "common/utf8.h"
#include "config/find_map_selector.h"
#include "config/map_names.h"
#include "editor/commands/config_file.h"
#include "hooklib/core/dead_key.h"
#include "hooklib/core/loader.h"
#include "hooklib/core/maptable.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"

namespace zelta::app {

namespace {

constexpr const char* kOkButton = "OK";

MessageBoxText TooLong(TextEncoding encoding) {
    if (encoding == TextEncoding::kUtf8) {
        return {"Text too long",
                "\r\nThis replacement text cannot be stored: a replacement text holds at most 79 "
                "characters.\r\n\r\nNothing was changed.",
                kOkButton};
    }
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

// A missing key and a key with an empty value both read as "", which RemoveAssignment takes as "no
// selector here".
std::string Read(const char* section, const char* key, const std::string& file) {
    char value[config::kValueCapacity];
    profile::GetPrivateProfileString(section, key, "", value, sizeof value, file.c_str());
    return value;
}

std::string KeyCode(Library& library, EditedKey key) {
    return library.Code(key.scan, key.modifier_index);
}

// The first count characters of text in encoding.
std::string FirstCharacters(std::string_view text, std::size_t count, TextEncoding encoding) {
    // A character in UTF-8 may take several bytes, so the count has to be turned into a byte
    // length before the text is cut.
    return std::string(
        text.substr(0, BytesOfChars(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                                    count, encoding)));
}

// The stored form of text as the library reads it back, none when it does
// not fit: in Windows-1252 the stored form holds 79 bytes; in UTF-8 the text
// holds 79 characters, and its stored form the bytes the library reads.
std::optional<std::string> StoredForm(Library& library, const char* text, TextEncoding encoding) {
    const bool utf8 = encoding == TextEncoding::kUtf8;
    // The limit applies to the text before escaping: 79 characters pass and 80 are refused,
    // however many bytes they take.
    if (utf8 && CountUtf8(text) > static_cast<std::size_t>(config::kValueCapacity - 1)) return {};
    std::vector<char> stored(utf8 ? kUtf8StoredCapacity : config::kValueCapacity);
    library.Escape(text, stored.data(), static_cast<std::int16_t>(stored.size()));
    // An empty result means that the stored form did not fit, unless the text itself was empty,
    // whose stored form is rightly empty. In Windows-1252, 39 spaces become 78 bytes and fit,
    // while 40 become 80 and do not.
    if (stored[0] == '\0' && text[0] != '\0') return {};
    return std::string(stored.data());
}

}  // namespace

Outcome AddAssignment(const std::string& file, Library& library, EditedKey key, const char* text) {
    const std::uint8_t selected = library.Selected();
    if (selected == 0 || key.scan == 0) return {};
    // A text whose stored form does not fit would be stored empty.
    const TextEncoding encoding = library.Encoding();
    const std::optional<std::string> stored = StoredForm(library, text, encoding);
    if (!stored) return Telling(TooLong(encoding));
    Outcome outcome;
    // A null value deletes the key's line, where an empty string would be written as a value.
    const char* value = text[0] == '\0' ? nullptr : stored->c_str();
    const std::string map = library.MapByIndex(selected);
    outcome.write_failed = !Write(map.c_str(), KeyCode(library, key).c_str(), value, file);
    // The map is loaded again after a failed write too, so the library keeps to what the file
    // holds.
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
    // The old hotkey must be looked up before the new line is written; afterwards two lines could
    // name this map, and the search might find the new one.
    config::FindMapSelector(old_key, sizeof old_key, selected, file.c_str());
    if (!Write(config::kSectionSelectors, key_code.c_str(), map.c_str(), file)) {
        // When the old and new key codes are equal but for case, the write above has already
        // replaced that line, and deleting it would take away the selector just made.
        outcome.write_failed = true;
    } else if (old_key[0] != '\0' && !EqualNames(old_key, key_code.c_str())) {
        Write(config::kSectionSelectors, old_key, nullptr, file);
    }
    outcome.text = kSelectorText;
    // Index 0 reloads the selectors, not the map whose hotkey changed.
    library.LoadAMap(0);
    outcome.refresh = {ViewPart::kKeyLists, ViewPart::kSelectorLabel};
    return outcome;
}

Outcome RemoveAssignment(const std::string& file, Library& library, EditedKey key) {
    Outcome outcome;
    const std::string key_code = KeyCode(library, key);
    // The file is asked rather than the library, and the selector comes first: if a key has both a
    // selector line and an assignment, this call removes only the former.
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
    // The key's text may have changed as well: once its selector is gone, the assignment beneath
    // it shows again.
    outcome.refresh.push_back(ViewPart::kCurrentKey);
    return outcome;
}

bool CanMakeDeadKey(Library& library, EditedKey key) {
    return library.Selected() != 0 && key.scan != 0;
}

// The parsed parts point into text, and FirstCharacters copies them out. For "+acute,x" the map
// part is "+acute" with length 6, so the offer is the name "acute" and the default "x".
DeadKeyOffer OfferDeadKey(const char* text, TextEncoding encoding) {
    DeadKeyValue value = ParseDeadKey(text, std::strlen(text));
    if (!value.dead) return {};
    // The name without its "+".
    const std::string_view name(value.map + 1, value.map_length - 1);
    const std::string_view default_text(value.default_text, value.default_length);
    return {FirstCharacters(name, config::kMapNameLength, encoding),
            FirstCharacters(default_text, config::kDeadDefaultTextLength, encoding)};
}

Outcome MakeDeadKey(const std::string& file, Library& library, EditedKey key,
                    const std::string& name, const std::string& default_text) {
    const TextEncoding encoding = library.Encoding();
    // The cut comes before the trimming, so leading spaces use up some of the 15 characters.
    std::string typed = FirstCharacters(name, config::kMapNameLength, encoding);
    TrimSpaces(typed.data());
    // TrimSpaces works in place on the C string and cannot shorten the std::string; without this,
    // " ab " would keep its length of 4 and carry leftover bytes into the map's name.
    typed.resize(std::strlen(typed.c_str()));
    if (typed.empty()) return {};
    const std::string map = "+" + typed;
    std::string dead_text = map;
    if (!default_text.empty()) dead_text += "," + default_text;
    // A comma would end the name where the library reads it.
    if (!config::IsStorableMapName(map.c_str(), encoding) || map.find(',') != std::string::npos) {
        return Telling(BadName());
    }
    // AddAssignment checks the length too, but only after the map has been listed; checking here
    // lets a refusal leave the file unchanged.
    if (!StoredForm(library, dead_text.c_str(), encoding)) return Telling(TooLong(encoding));

    Write(config::kSectionMaps, map.c_str(), "", file);
    // The text as the text field would hand it to Add.
    dead_text = FirstCharacters(dead_text, config::kValueCapacity - 1, encoding);
    Outcome outcome = AddAssignment(file, library, key, dead_text.c_str());
    outcome.text = dead_text;
    // AddAssignment has reloaded the current map alone; the newly listed name needs the whole list
    // loaded again. This comes after it, because it works with the index of the map selected so
    // far.
    library.LoadMaps();
    outcome.refresh.push_back(ViewPart::kAll);
    return outcome;
}

}  // namespace zelta::app
