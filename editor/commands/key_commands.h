// The main window's key commands without the window: Add, Make Map
// Selector, Remove and Kill (make a dead key) on the key being edited.
//
// Each writes the configuration file first and then has the library reload
// what changed, so that the library's maps follow the file. A write that
// fails leaves the file as it was (the profile functions replace it whole or
// not at all); where the user would otherwise believe the change made, the
// outcome asks for the write-failure notice. The window asks (ASKDEAD) and
// shows the outcome; it decides nothing.
//
// Thread safety: GUI thread only (the library's calls are serialised anyway).
#pragma once

#include <cstdint>
#include <string>

#include "editor/commands/library.h"
#include "editor/commands/outcome.h"

namespace zelta::app {

// What the replacement text field shows for a selector hotkey.
inline constexpr const char* kSelectorText = " Selector!";

// The key being edited: its scan byte (0: none yet) and modifier index.
struct EditedKey {
    std::uint8_t scan = 0;
    std::uint8_t modifier_index = 0;
};

// Add: stores text (cut to 79 characters, as the text field holds) for key
// in the current map; the empty text deletes the key's line. Does nothing
// without a current map or a key. In a Windows-1252 file, a text whose
// stored form (each space and backslash counts twice) exceeds 79 bytes is
// refused with "Text too long" and changes nothing; in a UTF-8 file, a text
// of more than 79 characters (code points), whatever their bytes. Texts are
// in the file's encoding (library.Encoding()). Reloads the current map;
// refreshes the key lists.
Outcome AddAssignment(const std::string& file, Library& library, EditedKey key, const char* text);

// Make Map Selector: makes key the hotkey of the current map ("<off>" when
// none is). The new Selectors line is written first, and only then the
// map's old hotkey line deleted, so that a failed write never leaves the map
// without a hotkey. Reloads the selectors; shows kSelectorText and
// refreshes the key lists and the selector label (only the label without a
// key).
Outcome MakeMapSelector(const std::string& file, Library& library, EditedKey key);

// Remove: a key that is a selector loses its Selectors line (and the label
// is refreshed); otherwise its line in the current map goes. A second
// Remove thus deletes an assignment that the selector hid. Refreshes the key
// lists and the current key.
Outcome RemoveAssignment(const std::string& file, Library& library, EditedKey key);

// Whether Kill may ask for a dead key: a map is current and a key chosen.
bool CanMakeDeadKey(Library& library, EditedKey key);

// What ASKDEAD starts with for the replacement text shown: a dead key's map
// name without its "+" and all that follows the first comma, cut to what
// ASKDEAD holds (15 and 62 characters, code points in UTF-8); both empty for
// any other text.
struct DeadKeyOffer {
    std::string name;
    std::string default_text;
    bool operator==(const DeadKeyOffer&) const = default;
};
DeadKeyOffer OfferDeadKey(const char* text, TextEncoding encoding = TextEncoding::kWindows1252);

// Kill, once ASKDEAD gave name (cut to 15 characters, spaces around it
// trimmed; empty: nothing happens) and default_text: lists the map "+name"
// in MAPS and stores "+name,default_text" ("+name" without a default) as
// the key's text as Add does, then reloads every map and refreshes all.
// A name that cannot be a map, or holds a comma, is refused with "Bad map
// name"; a text whose stored form does not fit, with "Text too long"; both
// change nothing.
Outcome MakeDeadKey(const std::string& file, Library& library, EditedKey key,
                    const std::string& name, const std::string& default_text);

}  // namespace zelta::app
