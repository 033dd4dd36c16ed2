// The rows of the main window's key lists: list 103 names a key combination,
// list 105 at the same index shows its replacement text; both rows give
// screen readers one spoken name for the pair.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hooklib/core/text_encoding.h"

namespace zelta::app {

struct KeyListEntry {
    std::string key_text;     // list 103: name, tab, modifier suffix [, tab, more]
    std::string text;         // list 105: the unescaped replacement text, or empty
    std::uint32_t item_data;  // scan byte * 65536 + modifier index
    // Both lists, to screen readers: the key's whole name, its modifiers in
    // words and what it does, e.g. "A with Shift: hello", "F5: selects
    // Greek", "= with Shift: dead key +acute, else '". No tabs, no "»".
    std::string spoken;
};

// A key's replacement text as the library loads it, in the file's encoding
// (ZeltaTextEncoding): in Windows-1252 the first 79 bytes of the stored form,
// unescaped; in UTF-8 unescaped and cut to 79 characters. None for a value
// of a UTF-8 file that is not UTF-8, which the library does not load either.
std::optional<std::string> ReadReplacementText(const char* config_file, const char* section,
                                               const char* key);

// A text of the editor's own (Windows-1252: a key's name, "»") in the
// file's encoding.
std::string InFileEncoding(const std::string& windows1252, TextEncoding encoding);

// The entries of one section of config_file in file order; key names that
// DECODE rejects are left out, and so are values that ReadReplacementText
// has none for. Texts are in the file's encoding. selectors: the section is Selectors, whose
// values name maps: the key text ends in a tab and "» [map]" and the text is
// empty. A dead key whose follow-up map is loaded shows its dead-key text in
// the key text and an empty text. Key names are cut to 9 characters.
// REQUIRES: the hook library's maps are loaded (for the dead-key test).
std::vector<KeyListEntry> ReadKeyListEntries(const char* config_file, const char* section,
                                             bool selectors);

}  // namespace zelta::app
