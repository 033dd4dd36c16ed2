// The keyboard layout that turns the keys of the virtual keyboard into
// characters, and the reverse lookup the backend types text with: for a
// character, which key to press with which modifiers.
//
// Thread safety: a Layout may be read from any thread while nobody replaces
// it. The backend replaces its layout in place (by assignment, when the
// desktop's layout changes: desktop_layout.h) on the one thread that reads it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelta::hook::evdev {

// The RMLVO names of an XKB keymap; an empty field takes xkbcommon's default.
struct LayoutNames {
    std::string rules;
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;

    bool operator==(const LayoutNames&) const = default;
};

// Reads the XKBMODEL, XKBLAYOUT, XKBVARIANT and XKBOPTIONS assignments of a
// Debian /etc/default/keyboard file (shell syntax, values optionally quoted).
LayoutNames ParseKeyboardDefaults(std::string_view text);

// One key press that types a character: the evdev key code with Shift and/or
// the level-3 shift (AltGr) held, Caps Lock off and nothing else held.
struct Stroke {
    std::uint16_t code = 0;
    bool shift = false;
    bool level3 = false;

    bool operator==(const Stroke&) const = default;
};

class Layout {
  public:
    // Compiles the keymap from the system's xkb data. On failure returns
    // nullptr and stores a reason for a person in *error. Only the first
    // group of a multi-layout keymap is used.
    static std::unique_ptr<Layout> Create(const LayoutNames& names, std::string* error);

    // The stroke that types the character, nullopt when no key of the layout
    // gives it without a dead key. Keypad keys are never used, so the result
    // does not depend on Num Lock.
    std::optional<Stroke> Find(char32_t character) const;

    // The evdev code of the key that selects level 3 (AltGr), 0 for none.
    std::uint16_t level3_key() const { return level3_key_; }
    // "layout(variant)" for messages.
    const std::string& description() const { return description_; }

  private:
    Layout() = default;

    std::map<char32_t, Stroke> strokes_;
    std::uint16_t level3_key_ = 0;
    std::string description_;
};

}  // namespace zelta::hook::evdev
