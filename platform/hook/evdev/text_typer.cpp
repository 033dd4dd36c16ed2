/*
 * Types text through virtual keys, and sends characters the layout lacks by a fallback way. Type()
 * first lets go of held modifiers, then offers the text to the clipboard or the compositor's
 * virtual keyboard if one of them is chosen and the layout lacks a character; otherwise, or when
 * that fails, it strikes keys one character at a time. Failing ways are given up step by step,
 * from clipboard to virtual keyboard to Ctrl+Shift+U, by changing fallback_ or compositor_, so a
 * failure also affects later texts. shift_down_ and level3_down_ carry the modifier state from one
 * stroke to the next and must match the keys really held.
 */
#include "platform/hook/evdev/text_typer.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace zelta::hook::evdev {

namespace {

constexpr std::uint16_t kModifierKeys[] = {KEY_LEFTCTRL,   KEY_RIGHTCTRL, KEY_LEFTSHIFT,
                                           KEY_RIGHTSHIFT, KEY_LEFTALT,   KEY_RIGHTALT,
                                           KEY_LEFTMETA,   KEY_RIGHTMETA};

// Indexed by the digit's value, so the order must stay 0 to 9.
constexpr std::uint16_t kKeypadDigits[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                             KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};

// Returns 0 for a control character without a key. Carriage return and line feed each give Enter,
// so the pair CR LF strikes it twice.
std::uint16_t ControlKey(char32_t control) {
    switch (control) {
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

// Surrogates (D800 to DFFF) and values above 10FFFF are not characters and must not reach the hex
// or decimal entries.
bool IsScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The stroke of the first of the characters found at the Shift level shift.
std::optional<Stroke> FindAtShift(const Layout& layout, std::initializer_list<char32_t> characters,
                                  bool shift) {
    for (char32_t c : characters) {
        std::optional<Stroke> stroke = layout.Find(c);
        if (stroke && stroke->shift == shift) return stroke;
    }
    return std::nullopt;
}

bool IsSet(const char* value) {
    return value != nullptr && value[0] != '\0';
}

}  // namespace

std::optional<UnicodeInput> ParseUnicodeInput(std::string_view value) {
    const std::string text(value);
    if (strcasecmp(text.c_str(), "skip") == 0) return UnicodeInput::kSkip;
    if (strcasecmp(text.c_str(), "alt-keypad") == 0) return UnicodeInput::kAltKeypad;
    if (strcasecmp(text.c_str(), "ctrl-shift-u") == 0) return UnicodeInput::kCtrlShiftU;
    if (strcasecmp(text.c_str(), "virtual-keyboard") == 0) return UnicodeInput::kVirtualKeyboard;
    if (strcasecmp(text.c_str(), "clipboard") == 0) return UnicodeInput::kClipboard;
    return std::nullopt;
}

UnicodeInput ChooseUnicodeInput(std::string_view setting) {
    // A variable that is set wins, "auto" or a value not known included.
    const char* variable = std::getenv("MIRLA_UNICODE_INPUT");
    const std::string_view chosen = IsSet(variable) ? std::string_view(variable) : setting;
    // "auto", an empty value and unknown words all parse to nullopt and so leave the choice to the
    // session tests below. Wayland is tested first, since DISPLAY is often set there too, for X
    // programs.
    if (std::optional<UnicodeInput> named = ParseUnicodeInput(chosen)) return *named;
    if (IsSet(std::getenv("WAYLAND_DISPLAY"))) return UnicodeInput::kVirtualKeyboard;
    // Ctrl+U erases the line on the console, so the console never gets it.
    if (IsSet(std::getenv("DISPLAY"))) return UnicodeInput::kCtrlShiftU;
    return UnicodeInput::kAltKeypad;
}

TextTyper::TextTyper(const Layout& layout, UnicodeInput fallback, WarningSink warn, Pause pause)
    : layout_(layout),
      fallback_(fallback),
      warn_(std::move(warn)),
      pause_(std::move(pause)),
      hex_keys_(FindHexKeys(layout)) {}

// The pointer is kept and used by later Type() calls, so the object must outlive them. Call this
// before SetClipboard(): DropClipboard() looks at the compositor to pick the next way, and once it
// has settled on Ctrl+Shift+U a compositor set later is not taken up.
void TextTyper::SetCompositor(CompositorTypist* compositor) {
    compositor_ = compositor;
    if (fallback_ != UnicodeInput::kVirtualKeyboard) return;
    if (compositor_ == nullptr) {
        FallBack("no virtual keyboard of the compositor was asked for");
    } else if (!compositor_->ready()) {
        FallBack(compositor_->error());
    }
}

void TextTyper::SetClipboard(CompositorTypist* clipboard) {
    clipboard_ = clipboard;
    if (fallback_ != UnicodeInput::kClipboard) return;
    if (clipboard_ == nullptr) {
        DropClipboard("no clipboard of the compositor was asked for");
    } else if (!clipboard_->ready()) {
        DropClipboard(clipboard_->error());
    }
}

void TextTyper::DropClipboard(const std::string& why) {
    // Changed before the warning is built, because the text names the new way.
    fallback_ = CompositorReady() ? UnicodeInput::kVirtualKeyboard : UnicodeInput::kCtrlShiftU;
    if (!warn_) return;
    warn_("the clipboard cannot be used to paste characters the keyboard layout lacks (" + why +
          "); they are typed " +
          (fallback_ == UnicodeInput::kVirtualKeyboard
               ? "through the compositor's virtual keyboard instead"
               : "as Ctrl+Shift+U and their hex code instead, which GTK and IBus understand"));
}

UnicodeInput TextTyper::KeysEntry() const {
    if (fallback_ == UnicodeInput::kVirtualKeyboard || fallback_ == UnicodeInput::kClipboard) {
        return UnicodeInput::kCtrlShiftU;
    }
    return fallback_;
}

// Works only while Type() runs, as typing_keys_ is null at other times; the false result tells the
// caller that nothing was struck.
bool TextTyper::StrikePaste(PasteKeys paste) {
    if (typing_keys_ == nullptr) return false;
    VirtualKeys& keys = *typing_keys_;
    std::uint16_t v = KEY_V;  // where the layout has no v: the key programs fall back to
    // Programs look for the key that gives v, which may not sit at KEY_V. A v that needs Shift or
    // level 3 is not used, since the extra modifier would change the shortcut.
    if (std::optional<Stroke> stroke = layout_.Find(U'v');
        stroke && !stroke->shift && !stroke->level3) {
        v = stroke->code;
    }
    switch (paste) {
        case PasteKeys::kCtrlV:
            keys.Press(KEY_LEFTCTRL);
            keys.Tap(v);
            keys.Release(KEY_LEFTCTRL);
            break;
        case PasteKeys::kShiftInsert:
            keys.Press(KEY_LEFTSHIFT);
            keys.Tap(KEY_INSERT);
            keys.Release(KEY_LEFTSHIFT);
            break;
        case PasteKeys::kCtrlShiftV:
            keys.Press(KEY_LEFTCTRL);
            keys.Press(KEY_LEFTSHIFT);
            keys.Tap(v);
            keys.Release(KEY_LEFTSHIFT);
            keys.Release(KEY_LEFTCTRL);
            break;
    }
    return true;
}

void TextTyper::FallBack(const std::string& why) {
    // After the clipboard, the virtual keyboard is the second way only.
    if (fallback_ == UnicodeInput::kClipboard) {
        // fallback_ stays kClipboard, so later texts still try the clipboard first; without a
        // compositor, what it refuses goes straight to the keys.
        compositor_ = nullptr;
    } else {
        fallback_ = UnicodeInput::kCtrlShiftU;
    }
    if (warn_) {
        warn_("the compositor's virtual keyboard cannot type (" + why +
              "); characters the keyboard layout lacks are typed as Ctrl+Shift+U and their hex "
              "code instead, which GTK and IBus understand");
    }
}

// Control characters do not count as lacking: they have keys of their own or type nothing. A text
// of layout characters and line breaks therefore stays with the keys.
bool TextTyper::Lacks(char32_t character) const {
    if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return false;
    return IsScalarValue(character) && !layout_.Find(character).has_value();
}

bool TypesSomething(char32_t character) {
    if (character < 0x20 || character == 0x7F) return ControlKey(character) != 0;
    return !(character >= 0x80 && character < 0xA0) && IsScalarValue(character);
}

// Answers whether Type() would bring the character out, without sending anything. The cases follow
// the same chain of ways, so a change to the fallbacks must be made here as well.
bool TextTyper::Types(char32_t character) const {
    if (!TypesSomething(character)) return false;
    if (!Lacks(character)) return true;
    switch (fallback_) {
        case UnicodeInput::kSkip:
            return false;
        case UnicodeInput::kCtrlShiftU:
            return hex_keys_.has_value();
        case UnicodeInput::kAltKeypad:
            return true;
        case UnicodeInput::kVirtualKeyboard:
            return CompositorReady() || hex_keys_.has_value();
        case UnicodeInput::kClipboard:
            return (clipboard_ != nullptr && clipboard_->ready()) || CompositorReady() ||
                   hex_keys_.has_value();
    }
    return false;
}

std::optional<TextTyper::HexKeys> TextTyper::FindHexKeys(const Layout& layout) {
    std::optional<Stroke> u = layout.Find(U'U');
    // The entry strikes U with just Ctrl and Shift held, so a U that needs level 3 or no Shift
    // cannot start it.
    if (!u || !u->shift || u->level3) return std::nullopt;
    // Unshifted first: lower-case letters, as people type the entry.
    for (bool shift : {false, true}) {
        HexKeys hex;
        hex.u = u->code;
        hex.shift = shift;
        bool complete = true;
        for (int digit = 0; digit < 16 && complete; ++digit) {
            std::optional<Stroke> stroke =
                digit < 10 ? FindAtShift(layout, {static_cast<char32_t>(U'0' + digit)}, shift)
                           : FindAtShift(layout,
                                         {static_cast<char32_t>(U'a' + digit - 10),
                                          static_cast<char32_t>(U'A' + digit - 10)},
                                         shift);
            if (stroke) hex.digits[digit] = *stroke;
            complete = stroke.has_value();
        }
        if (complete) return hex;
    }
    return std::nullopt;
}

ReleasedModifiers TextTyper::Type(std::span<const char32_t> text, VirtualKeys& keys) {
    // Counts the burst from this text's start, not from keys sent earlier.
    paused_at_ = keys.sent();
    ReleasedModifiers released;
    // Modifiers the user still holds would turn the text into shortcuts. Those released are
    // recorded in order and returned, so that the caller knows which ones were down.
    auto release = [&](std::uint16_t code) {
        if (code == 0 || !keys.IsDown(code)) return;
        keys.Release(code);
        released.codes[released.count++] = code;
    };
    for (std::uint16_t code : kModifierKeys) release(code);
    // A layout without such a key gives 0, which is skipped. If it is one of the modifiers above,
    // it is already up by now and is not recorded twice.
    release(layout_.level3_key());  // when a layout puts AltGr on another key
    typing_keys_ = &keys;
    // A false result means that nothing was sent, so the keys can type the whole text without
    // doubling any of it.
    if (!TypeThroughCompositor(text)) TypeWithKeys(text, keys);
    typing_keys_ = nullptr;
    return released;
}

bool TextTyper::TypeThroughCompositor(std::span<const char32_t> text) {
    if (fallback_ != UnicodeInput::kVirtualKeyboard && fallback_ != UnicodeInput::kClipboard) {
        return false;
    }
    // One lacking character sends the whole text this way, which keeps the characters in order; a
    // text the layout covers entirely does not need the compositor.
    if (std::none_of(text.begin(), text.end(), [this](char32_t c) { return Lacks(c); })) {
        return false;
    }
    if (fallback_ == UnicodeInput::kClipboard && Paste(text)) return true;
    // A text the clipboard could not take goes the next way.
    if (fallback_ == UnicodeInput::kClipboard && !CompositorReady()) return false;
    // Paste() may have changed fallback_ through DropClipboard(), so it has to be read again here.
    if (fallback_ == UnicodeInput::kCtrlShiftU) return false;
    return TypeThroughVirtualKeyboard(text);
}

// Returns false only when nothing was sent. After kCut it returns true although part may be lost,
// because typing the text again could double what did arrive.
bool TextTyper::Paste(std::span<const char32_t> text) {
    if (clipboard_ == nullptr || !clipboard_->ready()) {
        DropClipboard(clipboard_ != nullptr ? clipboard_->error() : "there is none");
        return false;
    }
    const CompositorTypist::Outcome outcome = clipboard_->Type(text);
    if (outcome == CompositorTypist::Outcome::kNotSent) {
        const std::string why = clipboard_->error();
        // A clipboard that is no longer ready is given up for good; one that is still ready
        // refused just this text and is tried again with the next.
        if (!clipboard_->ready()) {
            DropClipboard(why);
        } else if (why != paste_failure_) {
            // The same reason is told once in a row; a successful paste clears it, so that a later
            // failure is reported again.
            paste_failure_ = why;
            if (warn_) {
                warn_("a text could not be pasted through the clipboard (" + why +
                      "); it is typed the next way");
            }
        }
        return false;
    }
    paste_failure_.clear();
    for (char32_t character : text) {
        if (Lacks(character)) WarnOnce(character, UnicodeInput::kClipboard);
    }
    if (outcome == CompositorTypist::Outcome::kCut) {
        DropClipboard(clipboard_->error() + "; the text pasted meanwhile may be lost");
    }
    return true;
}

// Has the same contract as Paste(): false leaves the text to the keys, and a cut text counts as
// typed, though the virtual keyboard is given up for those that follow.
bool TextTyper::TypeThroughVirtualKeyboard(std::span<const char32_t> text) {
    if (!CompositorReady()) {
        FallBack(compositor_ != nullptr ? compositor_->error() : "there is none");
        return false;
    }
    const CompositorTypist::Outcome outcome = compositor_->Type(text);
    if (outcome == CompositorTypist::Outcome::kNotSent) {
        FallBack(compositor_->error());
        return false;
    }
    for (char32_t character : text) {
        if (Lacks(character)) WarnOnce(character, UnicodeInput::kVirtualKeyboard);
    }
    if (outcome == CompositorTypist::Outcome::kCut) {
        FallBack(compositor_->error() + "; the text typed meanwhile may be cut");
    }
    return true;
}

void TextTyper::TypeWithKeys(std::span<const char32_t> text, VirtualKeys& keys) {
    bool caps = keys.caps_lock_on();
    // Caps Lock would swap the case of the letters, so it is switched off for the text and back on
    // at the end.
    if (caps) keys.Tap(KEY_CAPSLOCK);
    for (char32_t character : text) {
        Breathe(keys);
        TypeChar(character, keys);
    }
    Breathe(keys);
    // The last character may have left Shift or level 3 down.
    HoldLevel(false, false, keys);
    if (caps) keys.Tap(KEY_CAPSLOCK);
}

// Pauses once at least kBurstKeys key events have gone out since the last pause, so that a long
// text does not go out in one rush. It is called between strokes, also inside the hex and keypad
// entries.
void TextTyper::Breathe(VirtualKeys& keys) {
    if (pause_ && keys.sent() - paused_at_ >= kBurstKeys) {
        pause_();
        paused_at_ = keys.sent();
    }
}

void TextTyper::TypeChar(char32_t character, VirtualKeys& keys) {
    if (character < 0x20 || character == 0x7F) {
        if (std::uint16_t code = ControlKey(character)) {
            HoldLevel(false, false, keys);  // Shift+Tab would go back
            keys.Tap(code);
        }
        return;
    }
    // C1 controls (Windows-1252's undefined bytes among them) type nothing.
    if ((character >= 0x80 && character < 0xA0) || !IsScalarValue(character)) return;
    if (auto stroke = layout_.Find(character)) {
        TypeStroke(*stroke, keys);
        return;
    }
    // KeysEntry() rather than fallback_, so that the warning names the way TypeMissing() really
    // takes.
    WarnOnce(character, KeysEntry());
    TypeMissing(character, keys);
}

// Sends only the changes between strokes: "ABc" presses Shift once, taps twice, then releases it
// before c. Releases come before presses, so that going from Shift to level 3 does not hold both
// for a moment. Code that moves these keys directly must update the two flags itself.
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
    switch (KeysEntry()) {
        case UnicodeInput::kSkip:
            return;
        case UnicodeInput::kCtrlShiftU:
            if (hex_keys_) TypeHexEntry(character, *hex_keys_, keys);
            return;
        case UnicodeInput::kAltKeypad:
            TypeKeypadEntry(character, keys);
            return;
        case UnicodeInput::kVirtualKeyboard:
        case UnicodeInput::kClipboard:
            // KeysEntry() turns both into kCtrlShiftU; the cases keep the switch complete.
            return;  // never the keys' entry
    }
}

// For U+20AC the digits are "20ac": Ctrl+Shift+U, then 2, 0, a, c, then Space to finish. The
// largest value, 10ffff, has six digits and fits the buffer.
void TextTyper::TypeHexEntry(char32_t character, const HexKeys& hex, VirtualKeys& keys) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(character));
    HoldLevel(false, false, keys);
    keys.Press(KEY_LEFTCTRL);
    keys.Press(KEY_LEFTSHIFT);
    keys.Tap(hex.u);
    // Letting go of Ctrl or Shift after a digit would end the entry there.
    if (!hex.shift) keys.Release(KEY_LEFTSHIFT);
    keys.Release(KEY_LEFTCTRL);
    // Shift was pressed directly above, so the flag is brought in line with the key here.
    // Otherwise HoldLevel() would press it a second time or leave it down at the end.
    shift_down_ = hex.shift;
    for (const char* p = digits; *p != '\0'; ++p) {
        Breathe(keys);
        // snprintf writes lower-case letters, so 'c' gives 99 - 97 + 10 = 12, the index into
        // hex.digits.
        int digit = *p <= '9' ? *p - '0' : *p - 'a' + 10;
        TypeStroke(hex.digits[digit], keys);
    }
    Breathe(keys);
    // Level 3 is dropped for the Space, but Shift stays as it was for the digits until the entry
    // is closed.
    HoldLevel(hex.shift, false, keys);
    keys.Tap(KEY_SPACE);
    HoldLevel(false, false, keys);
}

// For U+20AC this taps 8, 3, 6, 4 on the keypad with Alt held. The console puts the character out
// when Alt is released, so Alt must stay down through all digits, pauses included.
void TextTyper::TypeKeypadEntry(char32_t character, VirtualKeys& keys) {
    char digits[12];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(character));
    // Shift or level 3 left from the previous stroke would change what Alt and the keypad mean.
    HoldLevel(false, false, keys);
    keys.Press(KEY_LEFTALT);
    for (const char* p = digits; *p != '\0'; ++p) {
        Breathe(keys);
        keys.Tap(kKeypadDigits[*p - '0']);
    }
    keys.Release(KEY_LEFTALT);
}

// Each character is named once, whichever way it went the first time. When warned_ is full, one
// general message follows and then silence, so a long foreign text cannot flood the log.
void TextTyper::WarnOnce(char32_t character, UnicodeInput way) {
    for (std::size_t i = 0; i < warned_count_; ++i) {
        if (warned_[i] == character) return;
    }
    if (warned_count_ < warned_.size()) {
        warned_[warned_count_++] = character;
        Warn(character, way);
        return;
    }
    if (warned_full_) return;
    warned_full_ = true;
    if (warn_) {
        warn_("the keyboard layout \"" + layout_.description() +
              "\" lacks further characters, which go the same way and are not named");
    }
}

void TextTyper::Warn(char32_t character, UnicodeInput way) {
    if (!warn_) return;
    char code[16];
    // Pads to at least four digits: E9 becomes U+00E9, while 1F600 keeps its five.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    std::string text =
        "the keyboard layout \"" + layout_.description() + "\" has no key for " + code + "; ";
    switch (way) {
        case UnicodeInput::kSkip:
            text +=
                "it is left out (set MIRLA_UNICODE_INPUT=ctrl-shift-u or alt-keypad to type it)";
            break;
        case UnicodeInput::kCtrlShiftU:
            // Without hex_keys_ TypeMissing() strikes nothing, so the text must say that the
            // character is left out.
            text += hex_keys_ ? "it is typed as Ctrl+Shift+U and its hex code, which GTK and IBus "
                                "understand"
                              : "it is left out: the layout has no U and hex digits for "
                                "Ctrl+Shift+U (MIRLA_UNICODE_INPUT=alt-keypad types it on the "
                                "text console)";
            break;
        case UnicodeInput::kAltKeypad:
            text +=
                "it is typed as Alt and its decimal code on the keypad, which the text console "
                "understands";
            break;
        case UnicodeInput::kVirtualKeyboard:
            text += "it is typed through the compositor's virtual keyboard";
            break;
        case UnicodeInput::kClipboard:
            text += "it is pasted through the clipboard";
            break;
    }
    warn_(text);
}

}  // namespace zelta::hook::evdev
