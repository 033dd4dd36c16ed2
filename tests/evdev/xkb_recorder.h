// Plays the part of the application that receives the virtual keyboard's
// keys: turns them into text with the same XKB layout, as a Wayland client or
// the console would, and counts the keys that typed nothing (a shortcut,
// typed with Ctrl or Alt held, or a key a Unicode entry refused). It reads
// the two Unicode entries the typer falls back on as their readers do:
// - Ctrl+Shift+U, as GTK's and IBus's simple input method: Ctrl and Shift
//   held with U start the entry; Ctrl or Shift let go before the first digit
//   are dropped, after it they commit the entry at once; up to six hex
//   digits of either case (GTK refuses a seventh); Space, Return or keypad
//   Enter commit it; Escape cancels it; any other key is refused. A code
//   point above U+10FFFF or a surrogate is not committed.
// - Alt with the keypad digits, as the Linux console's keyboard driver in
//   Unicode mode: the digits typed with Alt held make a decimal value (32
//   bits, as the kernel's), written when a modifier goes up and changes the
//   modifier state; a surrogate, U+FFFF and values above U+10FFFF are
//   dropped.
#pragma once

#include <cctype>
#include <cstdint>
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
            xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, keycode);
            xkb_mod_mask_t before = Mods();
            xkb_state_update_key(state_, keycode, XKB_KEY_UP);
            if (IsModifier(sym)) ModifierUp(sym, Mods() != before);
            return;
        }
        if (key.value == 1) xkb_state_update_key(state_, keycode, XKB_KEY_DOWN);
        xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, keycode);
        if (IsModifier(sym)) return;
        bool ctrl = Active(XKB_MOD_NAME_CTRL);
        bool alt = Active(XKB_MOD_NAME_ALT);
        bool hex_start =
            ctrl && Active(XKB_MOD_NAME_SHIFT) && !alt && (sym == XKB_KEY_U || sym == XKB_KEY_u);
        if (alt && !ctrl && KeypadDigit(key.code) >= 0) {
            if (!alt_digits_) alt_value_ = 0;
            alt_digits_ = true;
            alt_value_ = alt_value_ * 10 + static_cast<std::uint32_t>(KeypadDigit(key.code));
            return;
        }
        if (hex_) {
            HexKey(sym, xkb_state_key_get_utf32(state_, keycode), hex_start);
            return;
        }
        if (hex_start) {
            StartHex();
            return;
        }
        if (ctrl || alt) {
            ++shortcuts;
            return;
        }
        std::uint32_t character = xkb_state_key_get_utf32(state_, keycode);
        if (character != 0) text += static_cast<char32_t>(character);
    }
    void FeedAll(const std::vector<KeyOut>& keys, std::size_t from = 0) {
        for (std::size_t i = from; i < keys.size(); ++i) Feed(keys[i]);
    }
    bool Active(const char* modifier) const {
        return xkb_state_mod_name_is_active(state_, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
    }

    std::u32string text;
    // Keys that typed nothing: shortcuts, and keys a Unicode entry refused.
    int shortcuts = 0;

  private:
    static constexpr int kMostHexDigits = 6;

    xkb_mod_mask_t Mods() const {
        return xkb_state_serialize_mods(state_, XKB_STATE_MODS_EFFECTIVE);
    }
    static bool IsModifier(xkb_keysym_t sym) {
        return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
               (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) ||
               sym == XKB_KEY_Num_Lock;
    }
    static bool IsScalarValue(std::uint32_t c) {
        return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    }

    void ModifierUp(xkb_keysym_t sym, bool state_changed) {
        bool ctrl_or_shift = sym == XKB_KEY_Control_L || sym == XKB_KEY_Control_R ||
                             sym == XKB_KEY_Shift_L || sym == XKB_KEY_Shift_R;
        if (hex_ && ctrl_or_shift) {
            if (hex_digits_ == 0) return;  // dropped: the digits follow alone
            CommitHex();
        }
        if (alt_digits_ && state_changed) {
            alt_digits_ = false;
            if (IsScalarValue(alt_value_) && alt_value_ != 0xFFFF)
                text += static_cast<char32_t>(alt_value_);
        }
    }
    void StartHex() {
        hex_ = true;
        hex_digits_ = 0;
        hex_value_ = 0;
    }
    void HexKey(xkb_keysym_t sym, std::uint32_t character, bool hex_start) {
        if (hex_start) {  // a new entry ends this one
            if (hex_digits_ > 0) CommitHex();
            StartHex();
        } else if (character < 128 && std::isxdigit(static_cast<int>(character))) {
            if (hex_digits_ == kMostHexDigits) {
                ++shortcuts;
                return;
            }
            ++hex_digits_;
            hex_value_ = hex_value_ * 16 + HexDigit(static_cast<char>(character));
        } else if (sym == XKB_KEY_space || sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter) {
            if (hex_digits_ == 0) {
                ++shortcuts;
                return;
            }
            CommitHex();
        } else if (sym == XKB_KEY_Escape) {
            hex_ = false;
        } else {
            ++shortcuts;
        }
    }
    // Ends the entry, with its character if it is one.
    void CommitHex() {
        hex_ = false;
        if (IsScalarValue(hex_value_))
            text += static_cast<char32_t>(hex_value_);
        else
            ++shortcuts;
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
    int hex_digits_ = 0;
    std::uint32_t hex_value_ = 0;
    bool alt_digits_ = false;
    std::uint32_t alt_value_ = 0;
};

}  // namespace zelta::hook::evdev::testing
