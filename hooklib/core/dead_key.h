// The value of a dead key, "+name,default": the follow-up map it sends the
// next keystroke to, and the default text typed when that map lacks the key.
//
// Pure and allocation-free: the parts point into the text handed in, so the
// hook can read a map string's entry in place. The hook, the editor's Kill
// command and `zelta-cli check` all split the value here.
#pragma once

#include <cstddef>

namespace zelta {

// No limit on the length of the follow-up map's name (the editor's reading).
inline constexpr std::size_t kWholeName = static_cast<std::size_t>(-1);

struct DeadKeyValue {
    bool dead = false;  // the text begins with "+"
    // The follow-up map's name as MAPS lists it, the "+" included.
    const char* map = nullptr;
    std::size_t map_length = 0;
    // What follows the name and the comma that ended it, if any.
    const char* default_text = nullptr;
    std::size_t default_length = 0;
};

// Splits the length bytes of text. The name ends at the first comma, at the
// end of the text, or after map_capacity bytes, whichever comes first; the
// default text is all that follows, without the comma that ended the name
// (a name cut by map_capacity leaves the rest, comma and all, to the
// default text, as the hook has always read it). A text that does not begin
// with "+" gives dead == false and no parts.
// REQUIRES: text holds length bytes (it need not be terminated).
DeadKeyValue ParseDeadKey(const char* text, std::size_t length,
                          std::size_t map_capacity = kWholeName) noexcept;

}  // namespace zelta
