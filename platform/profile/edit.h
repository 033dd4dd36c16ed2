// The three changes a write can make, applied to the bytes of a file.
//
// Pure functions: the caller reads the file, applies the change and writes
// the result. Every line that the change does not concern is copied byte for
// byte, and new lines take the line break that the file already uses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelta::profile {

enum class EditKind { kSetValue, kDeleteKey, kDeleteSection };

struct ProfileEdit {
    EditKind kind = EditKind::kSetValue;
    std::string_view section;
    std::string_view key;    // unused by kDeleteSection
    std::string_view value;  // used by kSetValue only
};

// Whether the change would read back as written. Refused: an empty section
// or key name, a line break in any text, a "]" in a section name, and a key
// that would read as something else: one holding "=" or starting with ";",
// "#" or "[". Deletions are always accepted; a name that no line can hold
// simply deletes nothing.
bool IsWritable(const ProfileEdit& edit);

// The bytes with the change applied; the same bytes when there is nothing to
// change. Names are compared as readers compare them, after the blanks
// around them are removed.
// Sections of one name count as one, as readers see them.
//  - kSetValue replaces the value of the first line of that key (unless it
//    reads as the new value already), keeping the line's name and the blanks
//    after "=", and drops every later line of the
//    key; a new key goes after the last key of the first section of that
//    name, a new section to the end of the file, after a blank line.
//  - kDeleteKey removes every line of that key from the sections of that name.
//  - kDeleteSection removes the header, the keys and the blank lines of every
//    section of that name; comments and other lines in it stay.
// REQUIRES: IsWritable(edit).
std::string ApplyEdit(std::string_view bytes, const ProfileEdit& edit);

// The bytes with the edits applied in order: what ApplyEdit one edit after
// another gives, with a row of kSetValue edits to one section made in one
// walk over the bytes. *changed tells whether a step changed them (a later
// edit may put back what an earlier one changed).
// REQUIRES: IsWritable(edit) for each edit.
std::string ApplyEdits(std::string_view bytes, const std::vector<ProfileEdit>& edits,
                       bool* changed);

// ApplyEdits for a caller that hands the bytes over: the edited bytes when a
// step changed them, else nothing (bytes left as they are). bytes is reset
// as soon as a step changes them, and each step's result replaces the one
// before, so that no more than two versions of the file are held at once
// (where no one else shares the bytes).
// REQUIRES: bytes is not null; IsWritable(edit) for each edit.
std::optional<std::string> ApplyEditsReleasing(std::shared_ptr<const std::string>& bytes,
                                               const std::vector<ProfileEdit>& edits);

}  // namespace zelta::profile
