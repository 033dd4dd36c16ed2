// Plans how a run of code points is typed on a virtual keyboard whose keymap
// we choose: the user's keymap, with each character it lacks at the first
// level put on a spare key code, and the keys to strike. Pure: no connection,
// so tables test it.
//
// A character is typed by one key at the first level of the first layout,
// with no modifier held, so no modifier of the user's (a hotkey's Ctrl still
// down) and no layout switch changes what arrives. Spare key codes lie in
// 8..255 (keys above 255 never reach X programs through XWayland) and have
// no symbols in the user's keymap; a run that needs more of them than there
// are is typed in several batches, each with its own keymap.
//
// Thread safety: none needed; a KeymapPlanner is not changed after it is made.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelta::hook::wayland {

// The keysym that types code: Return for U+000A and U+000D, Tab, BackSpace
// and Escape for U+0009, U+0008 and U+001B, the character's keysym for any
// other scalar value from U+0020 up; XKB_KEY_NoSymbol (types nothing) for the
// other C0 controls, DEL, the C1 controls, surrogates and values above
// U+10FFFF.
xkb_keysym_t KeysymOf(char32_t code);

// A key code without symbols in the user's keymap. name is its name there, or
// one we give it (then defined is false and the keymap gains the name).
struct SpareKey {
    xkb_keycode_t code = 0;
    std::string name;
    bool defined = false;
};

// A keysym put on a spare key for one batch.
struct KeyAddition {
    SpareKey key;
    xkb_keysym_t keysym = XKB_KEY_NoSymbol;
};

// One keymap and the keys struck under it, in order.
struct Batch {
    std::vector<KeyAddition> additions;  // empty: the user's keymap as it is
    std::vector<xkb_keycode_t> strokes;  // XKB key codes (evdev code + 8)
};

class KeymapPlanner {
  public:
    // Reads which keysyms the keymap has at the first level and which key
    // codes are spare. A keymap whose text lacks its keycodes or symbols
    // section (never one that xkbcommon wrote) gets no spare keys.
    // REQUIRES: keymap is not null; it is only read, during the constructor.
    explicit KeymapPlanner(xkb_keymap* keymap);

    // The batches that type text: each character on the key that has it at
    // the first level, else on a spare key of its batch (a character that
    // comes again in a batch uses the same key). Characters that type nothing
    // (KeysymOf), and those the keymap lacks when it has no spare key, are
    // left out; no batch when nothing is left.
    std::vector<Batch> Plan(std::span<const char32_t> text) const;

    // The keymap's text with batch's additions: for each, its name defined
    // in xkb_keycodes when it was not and a key with the one keysym in
    // xkb_symbols. Without additions, the user's keymap as xkbcommon writes it.
    std::string KeymapText(const Batch& batch) const;

    std::size_t spare_count() const { return spares_.size(); }

  private:
    void FindFirstLevelKeys(xkb_keymap* keymap);
    void FindSpareKeys(xkb_keymap* keymap);

    std::string text_;
    std::size_t keycodes_end_ = std::string::npos;  // where the sections close
    std::size_t symbols_end_ = std::string::npos;
    std::unordered_map<xkb_keysym_t, xkb_keycode_t> first_level_;
    std::vector<SpareKey> spares_;
};

}  // namespace zelta::hook::wayland
