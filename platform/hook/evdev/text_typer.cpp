#include "platform/hook/evdev/text_typer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/windows1252.h"

namespace zelta::hook::evdev {

namespace {

constexpr std::uint16_t kModifierKeys[] = {KEY_LEFTCTRL,   KEY_RIGHTCTRL, KEY_LEFTSHIFT,
                                           KEY_RIGHTSHIFT, KEY_LEFTALT,   KEY_RIGHTALT,
                                           KEY_LEFTMETA,   KEY_RIGHTMETA};

constexpr std::uint16_t kKeypadDigits[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                             KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};

std::uint16_t ControlKey(std::uint8_t byte) {
    switch (byte) {
        case 8:
            return KEY_BACKSPACE;
        case 9:
            return KEY_TAB;
        case 10:
        case 13:
            return KEY_ENTER;
        case 27:
            return KEY_ESC;
        default:
            return 0;
    }
}

bool IsSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

}  // namespace

UnicodeInput UnicodeInputFromEnvironment() {
    const char* chosen = std::getenv("MIRLA_UNICODE_INPUT");
    if (IsSet(chosen)) {
        if (std::strcmp(chosen, "skip") == 0) return UnicodeInput::kSkip;
        if (std::strcmp(chosen, "alt-keypad") == 0) return UnicodeInput::kAltKeypad;
        if (std::strcmp(chosen, "ctrl-shift-u") == 0) return UnicodeInput::kCtrlShiftU;
    }
    // Ctrl+U erases the line on the console, so the console never gets it.
    if (IsSet(std::getenv("WAYLAND_DISPLAY")) || IsSet(std::getenv("DISPLAY"))) {
        return UnicodeInput::kCtrlShiftU;
    }
    return UnicodeInput::kAltKeypad;
}

TextTyper::TextTyper(const Layout& layout, UnicodeInput fallback, WarningSink warn, Pause pause)
    : layout_(layout), fallback_(fallback), warn_(std::move(warn)), pause_(std::move(pause)) {}

ReleasedModifiers TextTyper::Type(std::span<const char32_t> text, VirtualKeys& keys) {
    std::uint64_t paused_at = keys.sent();
    ReleasedModifiers released;
    auto release = [&](std::uint16_t code) {
        if (code == 0 || !keys.IsDown(code)) return;
        keys.Release(code);
        released.codes[released.count++] = code;
    };
    for (std::uint16_t code : kModifierKeys) release(code);
    release(layout_.level3_key());  // when a layout puts AltGr on another key

    bool caps = keys.caps_lock_on();
    if (caps) keys.Tap(KEY_CAPSLOCK);
    for (char32_t character : text) {
        if (pause_ && keys.sent() - paused_at >= kBurstKeys) {
            pause_();
            paused_at = keys.sent();
        }
        TypeChar(character, keys);
    }
    HoldLevel(false, false, keys);
    if (caps) keys.Tap(KEY_CAPSLOCK);
    return released;
}

void TextTyper::TypeChar(char32_t character, VirtualKeys& keys) {
    if (character < 0x20 || character == 0x7F) {
        if (std::uint16_t code = ControlKey(static_cast<std::uint8_t>(character))) {
            HoldLevel(false, false, keys);  // Shift+Tab would go back
            keys.Tap(code);
        }
        return;
    }
    // C1 controls (the code page's undefined bytes among them) type nothing.
    if (character >= 0x80 && character < 0xA0) return;
    if (auto stroke = layout_.Find(character)) {
        TypeStroke(*stroke, keys);
        return;
    }
    if (warned_.insert(character).second) {
        Warn(character);
    }
    TypeMissing(character, keys);
}

void TextTyper::HoldLevel(bool shift, bool level3, VirtualKeys& keys) {
    if (shift_down_ && !shift) keys.Release(KEY_LEFTSHIFT);
    if (level3_down_ && !level3) keys.Release(layout_.level3_key());
    if (!shift_down_ && shift) keys.Press(KEY_LEFTSHIFT);
    if (!level3_down_ && level3) keys.Press(layout_.level3_key());
    shift_down_ = shift;
    level3_down_ = level3;
}

void TextTyper::TypeStroke(const Stroke& stroke, VirtualKeys& keys) {
    HoldLevel(stroke.shift, stroke.level3, keys);
    keys.Tap(stroke.code);
}

void TextTyper::TypeMissing(char32_t character, VirtualKeys& keys) {
    HoldLevel(false, false, keys);
    switch (fallback_) {
        case UnicodeInput::kSkip:
            return;
        case UnicodeInput::kCtrlShiftU: {
            auto u = layout_.Find(U'u');
            if (!u) return;
            char hex[9];
            std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(character));
            keys.Press(KEY_LEFTCTRL);
            keys.Press(KEY_LEFTSHIFT);
            keys.Tap(u->code);
            keys.Release(KEY_LEFTSHIFT);
            keys.Release(KEY_LEFTCTRL);
            for (const char* p = hex; *p != '\0'; ++p) {
                if (auto digit = layout_.Find(static_cast<char32_t>(*p))) TypeStroke(*digit, keys);
            }
            HoldLevel(false, false, keys);
            keys.Tap(KEY_SPACE);
            return;
        }
        case UnicodeInput::kAltKeypad: {
            char digits[12];
            std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(character));
            keys.Press(KEY_LEFTALT);
            for (const char* p = digits; *p != '\0'; ++p) keys.Tap(kKeypadDigits[*p - '0']);
            keys.Release(KEY_LEFTALT);
            return;
        }
    }
}

void TextTyper::Warn(char32_t character) {
    if (!warn_) return;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    std::string text =
        "the keyboard layout \"" + layout_.description() + "\" has no key for " + code + "; ";
    switch (fallback_) {
        case UnicodeInput::kSkip:
            text +=
                "it is left out (set MIRLA_UNICODE_INPUT=ctrl-shift-u or alt-keypad to type it)";
            break;
        case UnicodeInput::kCtrlShiftU:
            text += "it is typed as Ctrl+Shift+U and its hex code, which GTK and IBus understand";
            break;
        case UnicodeInput::kAltKeypad:
            text +=
                "it is typed as Alt and its decimal code on the keypad, which the text console "
                "understands";
            break;
    }
    warn_(text);
}

}  // namespace zelta::hook::evdev
