// The characters that the user's keyboard layout types, for naming keys.
//
// Built from the X server's keymap when there is a display, else from the
// layout that the system or the environment names (XKB_DEFAULT_LAYOUT,
// /etc/default/keyboard), through xkbcommon.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct xkb_context;
struct xkb_keymap;

namespace zelta::app {

class KeyboardLayout {
  public:
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // The layout of the X display named by DISPLAY; nullptr without one.
    static std::unique_ptr<KeyboardLayout> FromDisplay();
    // A layout by its XKB names ("de", "nodeadkeys"); nullptr when unknown.
    static std::unique_ptr<KeyboardLayout> FromNames(const std::string& layout,
                                                     const std::string& variant);
    // The system's keyboard settings (XKBLAYOUT="de", XKBVARIANT="").
    static constexpr const char* kSystemSettings = "/etc/default/keyboard";

    // The display's layout, else the one the environment names
    // (XKB_DEFAULT_LAYOUT), else the first one of settings_file; nullptr if
    // none.
    static std::unique_ptr<KeyboardLayout> FromSystem(const char* settings_file = kSystemSettings);

    // The Windows-1252 byte, in upper case, that the key of Linux key code
    // evdev types without modifiers in the first group; a dead key gives its
    // accent. None for keys that type nothing or nothing Windows-1252 holds.
    std::optional<unsigned char> Character(std::uint16_t evdev) const;

    // Every Linux key code (KEY_CNT): X key codes end at 255 - 8, and a
    // keymap made from names has none beyond KEY_MAX.
    static constexpr std::size_t kKeyCodes = 0x300;

  private:
    // Reads every key's character, then releases context and keymap.
    KeyboardLayout(xkb_context* context, xkb_keymap* keymap);
    static std::optional<unsigned char> CharacterOf(xkb_keymap* keymap, std::uint16_t evdev);

    std::array<std::optional<unsigned char>, kKeyCodes> characters_;
};

}  // namespace zelta::app
