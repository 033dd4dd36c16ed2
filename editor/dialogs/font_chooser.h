// The face chooser: a small dialog of the editor's own that lists the
// installed font faces of chosen types and gives back the chosen face with
// its character set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/font_faces.h"
#include "resources/ids/boxes_ids.h"

namespace zelta {

inline constexpr char kFontChooserTemplate[] = "DLG_FONT";
inline constexpr int kFaceListId = resources::font_ids::kFaces;
// Longer prompts are cut.
inline constexpr int kFontPromptLimit = 79;
// The longest face name a font description holds. Faces with longer names
// are not offered: a cut name would name another face, or none.
inline constexpr std::size_t kFaceNameLimit = 31;

// Shows the faces whose type has a bit in common with mask (ui::kTrueTypeFontType,
// ...), sorted, each with its character set as item data, and selects the
// first whose name begins with face (the search starts after the first
// entry and comes back to it last; an empty face selects none). Modal,
// owned by the main window while that is shown.
// On OK with an entry selected: face := the entry, the kept character set :=
// the entry's, result 1. On Cancel, Escape, or OK with no entry selected:
// face unchanged, result 0.
// In every case *charset := the kept character set, the one of the last OK
// in this run of the program (0 before the first). charset may be nullptr.
std::uint16_t ChooseFontFace(const char* prompt, std::string& face, unsigned mask, int* charset);

// The same with these faces instead of the installed ones.
std::uint16_t ChooseFontFace(const char* prompt, std::string& face, unsigned mask, int* charset,
                             const std::vector<ui::FontFace>& faces);

}  // namespace zelta
