// Types Windows-1252 text through the virtual keyboard with the keys of the
// active layout.
//
// Characters the layout has no key for cannot be typed by binding a spare key
// (the layout belongs to the compositor or the console, not to us), so they go
// through one of these, chosen by the environment variable
// MIRLA_UNICODE_INPUT:
//   "ctrl-shift-u"  Ctrl+Shift+U, the hex code point, Space: the Unicode
//                   entry of GTK and IBus. The default in a graphical session
//                   (WAYLAND_DISPLAY or DISPLAY set).
//   "alt-keypad"    Alt held while the decimal code point is typed on the
//                   keypad: the Linux text console's Unicode entry. The
//                   default outside a graphical session.
//   "skip"          the character is left out.
// Each character that needs the fallback is reported once through the warning
// sink.
//
// Every reader of the virtual keyboard (the compositor, the console) has a
// queue of 64 events in the kernel, and a key event takes two (the key and
// SYN_REPORT); a longer burst than the reader can take before it runs makes
// the kernel drop keys. The typer therefore calls the pause function between
// characters whenever kBurstKeys key events went out since the last pause.
//
// Thread safety: none; the backend's thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_set>

#include "platform/hook/evdev/virtual_keys.h"
#include "platform/hook/evdev/xkb_layout.h"

namespace zelta::hook::evdev {

enum class UnicodeInput { kSkip, kCtrlShiftU, kAltKeypad };

// The fallback named by MIRLA_UNICODE_INPUT, else the default for the session.
UnicodeInput UnicodeInputFromEnvironment();

// The modifier keys released for a text, to be pressed again later.
struct ReleasedModifiers {
    std::array<std::uint16_t, 9> codes{};
    std::size_t count = 0;
};

class TextTyper {
  public:
    using WarningSink = std::function<void(const std::string&)>;
    using Pause = std::function<void()>;

    // At most this many key events, plus those of one character (20 at most,
    // a Ctrl+Shift+U entry), go out without a pause: 26 key events are 52 of
    // a reader's 64.
    static constexpr std::uint64_t kBurstKeys = 6;

    // pause may be empty (no pauses).
    TextTyper(const Layout& layout, UnicodeInput fallback, WarningSink warn, Pause pause = {});

    // Types the bytes in order: first releases the modifiers the virtual
    // keyboard holds and switches Caps Lock off, then types, then switches
    // Caps Lock on again if it was. Returns the modifiers it released; the
    // caller presses those again that are still held. Other keys the virtual
    // keyboard holds stay down unless the text types them. Control bytes 8, 9, 10,
    // 13 and 27 type BackSpace, Tab, Return, Return and Escape; other control
    // bytes and the undefined bytes of the code page are skipped.
    ReleasedModifiers Type(std::span<const char32_t> text, VirtualKeys& keys);

  private:
    void TypeChar(char32_t character, VirtualKeys& keys);
    // Holds Shift and the level-3 key as a stroke needs them; consecutive
    // capitals share one press of Shift.
    void HoldLevel(bool shift, bool level3, VirtualKeys& keys);
    void TypeStroke(const Stroke& stroke, VirtualKeys& keys);
    void TypeMissing(char32_t character, VirtualKeys& keys);
    void Warn(char32_t character);

    const Layout& layout_;
    UnicodeInput fallback_;
    WarningSink warn_;
    Pause pause_;
    std::unordered_set<char32_t> warned_;
    bool shift_down_ = false;  // held by HoldLevel, within Type()
    bool level3_down_ = false;
};

}  // namespace zelta::hook::evdev
