/*
 * Finds the Windows-1252 capital that the user's layout types for each Linux key code, and keeps
 * only that table. FromSystem tries the X display, then the environment, then a settings file.
 * Each route that succeeds ends in a compiled keymap handed to the private constructor, which
 * fills the table through CharacterOf and releases the keymap. From then on Character is an array
 * lookup that needs neither the X server nor xkbcommon.
 */
#include "editor/keys/keyboard_layout.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <fstream>

#include "common/windows1252.h"
#include "editor/keys/windows1252_case.h"

namespace zelta::app {

namespace {

// X key codes are Linux key codes plus 8.
constexpr xkb_keycode_t kX11Offset = 8;

// The spacing form of the accent that a dead key puts on the next letter.
char32_t DeadKeyAccent(xkb_keysym_t keysym) {
    switch (keysym) {
        case XKB_KEY_dead_grave:
            return U'`';
        case XKB_KEY_dead_acute:
            return U'\u00B4';
        case XKB_KEY_dead_circumflex:
            return U'^';
        case XKB_KEY_dead_tilde:
            return U'~';
        case XKB_KEY_dead_diaeresis:
            return U'\u00A8';
        case XKB_KEY_dead_cedilla:
            return U'\u00B8';
        case XKB_KEY_dead_abovering:
            return U'\u00B0';
        case XKB_KEY_dead_macron:
            return U'\u00AF';
        default:
            // 0 tells CharacterOf that the key is none of these dead keys, so that it asks
            // xkbcommon for the character instead.
            return 0;
    }
}

// Value of NAME="value" in a shell-style settings file, or empty.
std::string SettingOf(const char* file, const std::string& name) {
    std::ifstream stream(file);
    std::string line;
    while (std::getline(stream, line)) {
        // The name has to start the line and be followed at once by "=", so a commented-out
        // "#XKBLAYOUT=" is passed over. The first match wins, even when its value is empty.
        if (line.rfind(name + "=", 0) != 0) continue;
        std::string value = line.substr(name.size() + 1);
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one. "de,us" in quotes becomes de,us; an unquoted value is taken as it stands.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

}  // namespace

// The keymap is read once and let go: its characters are all the editor
// asks of it, and it would hold a compiled keymap for the whole session.
KeyboardLayout::KeyboardLayout(xkb_context* context, xkb_keymap* keymap) {
    for (std::size_t evdev = 0; evdev < characters_.size(); ++evdev) {
        characters_[evdev] = CharacterOf(keymap, static_cast<std::uint16_t>(evdev));
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
}

KeyboardLayout::~KeyboardLayout() = default;

std::unique_ptr<KeyboardLayout> KeyboardLayout::FromDisplay() {
    if (std::getenv("DISPLAY") == nullptr) return nullptr;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::unique_ptr<KeyboardLayout> layout;
    // xcb_connect reports failure through the connection's error state, not by a null pointer, and
    // even a failed connection must be disconnected. So every outcome from here on runs down to
    // the one xcb_disconnect.
    if (xcb_connection_has_error(connection) == 0 &&
        xkb_x11_setup_xkb_extension(
            connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 1) {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
        xkb_keymap* keymap = device < 0
                                 ? nullptr
                                 : xkb_x11_keymap_new_from_device(context, connection, device,
                                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (keymap != nullptr) {
            // The constructor takes over both references; only the branch without a keymap still
            // has the context to release.
            layout.reset(new KeyboardLayout(context, keymap));
        } else {
            xkb_context_unref(context);
        }
    }
    xcb_disconnect(connection);
    return layout;
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::FromNames(const std::string& layout,
                                                          const std::string& variant) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) return nullptr;
    xkb_rule_names names = {};
    // A null name makes xkbcommon use its default, which it looks up in the environment first.
    // FromSystem relies on this when it passes two empty names.
    names.layout = layout.empty() ? nullptr : layout.c_str();
    names.variant = variant.empty() ? nullptr : variant.c_str();
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(context, keymap));
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::FromSystem(const char* settings_file) {
    if (auto layout = FromDisplay()) return layout;
    // xkbcommon reads XKB_DEFAULT_LAYOUT itself when no layout is named.
    if (std::getenv("XKB_DEFAULT_LAYOUT") != nullptr) return FromNames("", "");
    std::string layout = SettingOf(settings_file, "XKBLAYOUT");
    if (layout.empty()) return nullptr;
    // Only the first of several layouts is the one keys are named after.
    std::string variant = SettingOf(settings_file, "XKBVARIANT");
    // Layouts and variants are parallel lists, so both are cut at their first comma: "de,us" with
    // ",dvorak" gives "de" and no variant. Without a comma find returns npos, and substr keeps the
    // whole text.
    layout = layout.substr(0, layout.find(','));
    variant = variant.substr(0, variant.find(','));
    return FromNames(layout, variant);
}

std::optional<unsigned char> KeyboardLayout::Character(std::uint16_t evdev) const {
    if (evdev >= characters_.size()) return std::nullopt;
    return characters_[evdev];
}

std::optional<unsigned char> KeyboardLayout::CharacterOf(xkb_keymap* keymap, std::uint16_t evdev) {
    const xkb_keysym_t* keysyms = nullptr;
    // Group 0, level 0 is the key without modifiers. Linux key code 30 is looked up as X key code
    // 38; if that gives the keysym for "a", the result is "A". Where a key gives several keysyms,
    // the first one names it.
    int count = xkb_keymap_key_get_syms_by_level(keymap, evdev + kX11Offset, 0, 0, &keysyms);
    if (count < 1) return std::nullopt;
    char32_t character = DeadKeyAccent(keysyms[0]);
    if (character == 0) character = xkb_keysym_to_utf32(keysyms[0]);
    std::optional<std::uint8_t> byte = UnicodeToWindows1252(character);
    // Keys such as Enter, Tab and the space bar give control characters or a blank, which would be
    // useless as names. Without a character here, KeyName takes their names from the table.
    if (!byte || *byte <= ' ') return std::nullopt;
    return UpperCase1252(*byte);
}

}  // namespace zelta::app
