// Types Unicode text through the virtual keyboard with the keys of the
// active layout.
//
// Characters the layout has no key for cannot be typed by binding a spare key
// (the layout belongs to the compositor or the console, not to us), so they go
// through one of these, chosen by the environment variable
// MIRLA_UNICODE_INPUT or else the configuration file's UnicodeInput, for any
// code point up to U+10FFFF:
//   "virtual-keyboard"  the compositor's own virtual keyboard
//                   (compositor_typist.h; wlroots compositors: sway,
//                   Hyprland, labwc, river). A text with a character the
//                   layout lacks goes through it as a whole, layout
//                   characters included, so that nothing of one text
//                   depends on the order in which the compositor reads two
//                   devices. The default when WAYLAND_DISPLAY is set
//                   ("auto", or the variable unset). Where the compositor
//                   offers none, or once it is lost, "ctrl-shift-u" takes
//                   over, and the warning sink says so once.
//   "clipboard"     the compositor's clipboard and a paste (compositor_
//                   connection.h; compositors with zwlr_data_control_manager_v1:
//                   sway and other wlroots ones, KWin): a text with a
//                   character the layout lacks is offered as the clipboard
//                   and pasted with the keystroke MIRLA_PASTE_KEYS chooses
//                   (paste_keys.h), struck on the virtual keyboard; the
//                   user's clipboard is saved before and put back after.
//                   Only when chosen. When the clipboard cannot be used for
//                   a text (its owner did not hand it over in time, it is
//                   too large, no program asked for the text) that text goes
//                   the next way, and the warning sink says why (once for
//                   each reason in a row); when the compositor offers none,
//                   or once it is lost, the next way takes over for good:
//                   the compositor's virtual keyboard where it has one, else
//                   Ctrl+Shift+U.
//   "ctrl-shift-u"  Ctrl+Shift+U, the hex code point, Space: the Unicode
//                   entry of GTK and IBus. The default in an X session (DISPLAY
//                   set, WAYLAND_DISPLAY not). Both take up to six hex
//                   digits (GTK refuses a seventh), so U+1F600 and U+10FFFF
//                   fit; the code point is typed without leading zeros. Both
//                   commit what was typed as soon as Ctrl or Shift is let go
//                   inside the entry, so Shift is not let go between the
//                   digits: on a layout whose digits need Shift (fr) it stays
//                   down from the U to the Space and the letters are typed as
//                   capitals. A layout without U or the hex digits at one
//                   Shift level cannot type the entry: the character is left
//                   out.
//   "alt-keypad"    Alt held while the decimal code point is typed on the
//                   keypad: the Linux text console's Unicode entry. The
//                   default outside a graphical session. The kernel's keyboard
//                   driver sums the digits and, when Alt goes up, writes the
//                   value as UTF-8 up to U+10FFFF (a console in Unicode mode;
//                   one in 8-bit mode keeps the low byte). It drops U+FFFF.
//   "skip"          the character is left out.
// A combining mark is typed as its own code point, like any other, after
// the character it goes with; nothing is composed or decomposed. Values that
// are no Unicode scalar value (surrogates, above U+10FFFF) type nothing.
//
// Each of the first kWarnedCapacity characters that need the fallback is
// reported once through the warning sink, then once that further ones are not
// named: a user of another script would otherwise get a line for each of
// thousands of characters, and the set of those reported would grow without
// end on the backend's thread.
//
// Every reader of the virtual keyboard (the compositor, the console) has a
// queue of 64 events in the kernel, and a key event takes two (the key and
// SYN_REPORT); a longer burst than the reader can take before it runs makes
// the kernel drop keys. The typer therefore calls the pause function before
// a step (a character's stroke, the start of a Unicode entry, one of its
// digits, its end) whenever kBurstKeys key events went out since the last
// pause.
//
// Thread safety: none; the backend's thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/hook/evdev/compositor_typist.h"
#include "platform/hook/evdev/virtual_keys.h"
#include "platform/hook/evdev/xkb_layout.h"

namespace zelta::hook::evdev {

enum class UnicodeInput { kSkip, kCtrlShiftU, kAltKeypad, kVirtualKeyboard, kClipboard };

// Whether a character types anything at all: a printable Unicode scalar
// value, or one of the controls U+0008, U+0009, U+000A, U+000D, U+001B.
bool TypesSomething(char32_t character);

// The entry a value names ("clipboard", letter case ignored); nullopt for
// "auto" and any value not known.
std::optional<UnicodeInput> ParseUnicodeInput(std::string_view value);

// The fallback named by MIRLA_UNICODE_INPUT when it is set, else by setting
// (the configuration file's UnicodeInput; empty when there is none); for
// "auto" or a value not known, the default for the session: virtual-keyboard
// with WAYLAND_DISPLAY set, ctrl-shift-u with DISPLAY set, alt-keypad on the
// console.
UnicodeInput ChooseUnicodeInput(std::string_view setting = {});

// The modifier keys released for a text, to be pressed again later.
struct ReleasedModifiers {
    std::array<std::uint16_t, 9> codes{};
    std::size_t count = 0;
};

class TextTyper {
  public:
    using WarningSink = std::function<void(const std::string&)>;
    using Pause = std::function<void()>;

    // The most key events of one step: the start of a Ctrl+Shift+U entry
    // (Shift and AltGr let go, Ctrl, Shift, U down and up, Shift and Ctrl
    // up).
    static constexpr std::uint64_t kStepKeys = 8;
    // At most kBurstKeys - 1 key events and then one step go out without a
    // pause (kMostBetweenPauses): 13 key events are 26 of a reader's 64,
    // which leaves room for what the router sends right after a text (the
    // key it passes on and the modifiers it presses again, 10 at most) and
    // for a reader that is late.
    static constexpr std::uint64_t kBurstKeys = 6;
    static constexpr std::uint64_t kMostBetweenPauses = kBurstKeys - 1 + kStepKeys;
    // Characters named in warnings; see the top of this file.
    static constexpr std::size_t kWarnedCapacity = 32;

    // pause may be empty (no pauses).
    TextTyper(const Layout& layout, UnicodeInput fallback, WarningSink warn, Pause pause = {});

    // The compositor's typist for the fallback kVirtualKeyboard, and the
    // second way of kClipboard (nullptr for none: Ctrl+Shift+U then, said
    // once). REQUIRES: compositor outlives the typer.
    void SetCompositor(CompositorTypist* compositor);
    // The clipboard path for the fallback kClipboard (nullptr for none: the
    // next way then, said once). Its paste keystroke is StrikePaste's.
    // REQUIRES: clipboard outlives the typer.
    void SetClipboard(CompositorTypist* clipboard);
    // Strikes the paste keystroke on the keys of the text being typed, with
    // the layout's V: only while Type() runs (the clipboard path calls it
    // from inside); false otherwise.
    bool StrikePaste(PasteKeys paste);
    // The layout given at construction was replaced in place (desktop_layout.h):
    // what was found in it is found again.
    void LayoutChanged() { hex_keys_ = FindHexKeys(layout_); }
    // The fallback in use now: kVirtualKeyboard becomes kCtrlShiftU when the
    // compositor's typist is missing or lost; kClipboard becomes
    // kVirtualKeyboard (or kCtrlShiftU) when the clipboard path is.
    UnicodeInput fallback() const { return fallback_; }
    // Whether the character would type something now: a control with a key,
    // a character of the layout, or one the fallback can type.
    bool Types(char32_t character) const;

    // Types the characters in order: first releases the modifiers the
    // virtual keyboard holds and switches Caps Lock off, then types, then
    // switches Caps Lock on again if it was. Returns the modifiers it
    // released; the caller presses those again that are still held. Other
    // keys the virtual keyboard holds stay down unless the text types them.
    // Controls U+0008, U+0009, U+000A, U+000D and U+001B type BackSpace, Tab,
    // Return, Return and Escape; other C0 and C1 controls (the undefined
    // bytes of Windows-1252 arrive as C1 controls) type nothing.
    // With the fallback kVirtualKeyboard, a text with a character the layout
    // lacks goes through the compositor's typist instead of the keys (the
    // modifiers are released all the same); when that sends nothing, the
    // keys type it with Ctrl+Shift+U. With kClipboard it is pasted first,
    // and goes on that way when the paste sends nothing.
    ReleasedModifiers Type(std::span<const char32_t> text, VirtualKeys& keys);

  private:
    // The keys of a Ctrl+Shift+U entry, found once: U, and a stroke for each
    // hex digit, all at the Shift level shift.
    struct HexKeys {
        std::uint16_t u = 0;
        std::array<Stroke, 16> digits{};
        bool shift = false;
    };
    // nullopt when the layout lacks U or has the hex digits at no one level.
    static std::optional<HexKeys> FindHexKeys(const Layout& layout);

    // A printable character the layout has no key for.
    bool Lacks(char32_t character) const;
    // Types text through the compositor when it needs it; false when the
    // keys must type it.
    bool TypeThroughCompositor(std::span<const char32_t> text);
    // Pastes text; false when it must go the next way.
    bool Paste(std::span<const char32_t> text);
    bool TypeThroughVirtualKeyboard(std::span<const char32_t> text);
    // The compositor's typist is missing or lost: Ctrl+Shift+U from now on
    // (or after the clipboard).
    void FallBack(const std::string& why);
    // The clipboard path is missing or lost: the next way from now on.
    void DropClipboard(const std::string& why);
    bool CompositorReady() const { return compositor_ != nullptr && compositor_->ready(); }
    // The entry the keys type a missing character with.
    UnicodeInput KeysEntry() const;
    void TypeWithKeys(std::span<const char32_t> text, VirtualKeys& keys);
    // Pauses when kBurstKeys key events went out since the last pause.
    void Breathe(VirtualKeys& keys);
    void TypeChar(char32_t character, VirtualKeys& keys);
    // Holds Shift and the level-3 key as a stroke needs them; consecutive
    // capitals share one press of Shift.
    void HoldLevel(bool shift, bool level3, VirtualKeys& keys);
    void TypeStroke(const Stroke& stroke, VirtualKeys& keys);
    void TypeMissing(char32_t character, VirtualKeys& keys);
    void TypeHexEntry(char32_t character, const HexKeys& hex, VirtualKeys& keys);
    void TypeKeypadEntry(char32_t character, VirtualKeys& keys);
    // Reports the character unless it was reported before or the warnings
    // are full.
    void WarnOnce(char32_t character, UnicodeInput way);
    void Warn(char32_t character, UnicodeInput way);

    const Layout& layout_;
    UnicodeInput fallback_;
    WarningSink warn_;
    Pause pause_;
    CompositorTypist* compositor_ = nullptr;
    CompositorTypist* clipboard_ = nullptr;
    std::string paste_failure_;           // the last reason a paste failed, said once
    VirtualKeys* typing_keys_ = nullptr;  // within Type()
    std::optional<HexKeys> hex_keys_;
    std::array<char32_t, kWarnedCapacity> warned_{};
    std::size_t warned_count_ = 0;
    bool warned_full_ = false;
    std::uint64_t paused_at_ = 0;  // keys.sent() at the last pause, within Type()
    bool shift_down_ = false;      // held by HoldLevel, within Type()
    bool level3_down_ = false;
};

}  // namespace zelta::hook::evdev
