// Plays the part of the application that receives the virtual keyboard's
// keys: turns them into text with the same XKB layout, as a Wayland client or
// the console would, and notes any key that would have been a shortcut
// (typed with Ctrl or Alt held). It understands the two Unicode entries the
// typer falls back on: Ctrl+Shift+U hex Space (GTK, IBus) and Alt with
// decimal digits on the keypad (the Linux console).
#pragma once

#include <cctype>
#include <memory>
#include <string>

#include <xkbcommon/xkbcommon.h>

#include "platform/hook/evdev/xkb_layout.h"
#include "tests/evdev/fake_devices.h"

namespace zelta::hook::evdev::testing {

class XkbRecorder {
  public:
    explicit XkbRecorder(const LayoutNames& names) {
        context_ = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
        xkb_rule_names rmlvo = {nullptr, nullptr, names.layout.c_str(),
                                names.variant.empty() ? nullptr : names.variant.c_str(), nullptr};
        keymap_ = xkb_keymap_new_from_names(context_, &rmlvo, XKB_KEYMAP_COMPILE_NO_FLAGS);
        state_ = xkb_state_new(keymap_);
    }
    ~XkbRecorder() {
        xkb_state_unref(state_);
        xkb_keymap_unref(keymap_);
        xkb_context_unref(context_);
    }
    XkbRecorder(const XkbRecorder&) = delete;
    XkbRecorder& operator=(const XkbRecorder&) = delete;

    void Feed(const KeyOut& key) {
        xkb_keycode_t keycode = key.code + 8;
        if (key.value == 0) {
            xkb_state_update_key(state_, keycode, XKB_KEY_UP);
            if (alt_digits_ && !Active(XKB_MOD_NAME_ALT)) {
                if (alt_value_ != 0) text += static_cast<char32_t>(alt_value_);
                alt_digits_ = false;
            }
            return;
        }
        if (key.value == 1) xkb_state_update_key(state_, keycode, XKB_KEY_DOWN);
        xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, keycode);
        bool ctrl = Active(XKB_MOD_NAME_CTRL);
        bool alt = Active(XKB_MOD_NAME_ALT);
        if (IsModifier(sym)) return;
        if (alt && !ctrl && KeypadDigit(key.code) >= 0) {
            if (!alt_digits_) alt_value_ = 0;
            alt_digits_ = true;
            alt_value_ = alt_value_ * 10 + KeypadDigit(key.code);
            return;
        }
        if (ctrl && Active(XKB_MOD_NAME_SHIFT) && !alt && (sym == XKB_KEY_U || sym == XKB_KEY_u)) {
            hex_ = true;
            hex_value_ = 0;
            return;
        }
        if (ctrl || alt) {
            ++shortcuts;
            return;
        }
        std::uint32_t character = xkb_state_key_get_utf32(state_, keycode);
        if (hex_) {
            if (sym == XKB_KEY_space) {
                text += static_cast<char32_t>(hex_value_);
                hex_ = false;
            } else if (character < 128 && std::isxdigit(static_cast<int>(character))) {
                hex_value_ = hex_value_ * 16 + HexDigit(static_cast<char>(character));
            } else {
                ++shortcuts;  // garbage inside a Unicode entry
            }
            return;
        }
        if (character != 0) text += static_cast<char32_t>(character);
    }
    void FeedAll(const std::vector<KeyOut>& keys, std::size_t from = 0) {
        for (std::size_t i = from; i < keys.size(); ++i) Feed(keys[i]);
    }
    bool Active(const char* modifier) const {
        return xkb_state_mod_name_is_active(state_, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
    }

    std::u32string text;
    int shortcuts = 0;

  private:
    static bool IsModifier(xkb_keysym_t sym) {
        return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
               (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) ||
               sym == XKB_KEY_Num_Lock;
    }
    static unsigned HexDigit(char c) {
        return c <= '9' ? c - '0' : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    }
    static int KeypadDigit(std::uint16_t code) {
        const std::uint16_t digits[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                          KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
        for (int i = 0; i < 10; ++i) {
            if (digits[i] == code) return i;
        }
        return -1;
    }

    xkb_context* context_;
    xkb_keymap* keymap_;
    xkb_state* state_;
    bool hex_ = false;
    unsigned long hex_value_ = 0;
    bool alt_digits_ = false;
    unsigned long alt_value_ = 0;
};

}  // namespace zelta::hook::evdev::testing
