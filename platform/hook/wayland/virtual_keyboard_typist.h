// Types text into the focused Wayland window through a virtual keyboard of
// the compositor (zwp_virtual_keyboard_manager_v1, which wlroots compositors
// offer: sway, Hyprland, labwc, river), any code point, whatever the user's
// layout holds, in every program: Qt, GTK, Chromium, Electron, terminals.
//
// How: the typist reads the keymap the compositor gives clients
// (wl_keyboard.keymap of the first seat: once at the start and again on each
// change), uploads to its own virtual keyboard that keymap with the
// characters it lacks on spare key codes (keymap_plan.h), strikes the keys
// with no modifier held, and then uploads the user's keymap as it came, so
// that programs (XWayland's among them) hold it again and the compositor's
// shortcuts keep working. While a run is typed the seat's keyboard is the
// typist's: a key the user holds on another keyboard does not change what
// arrives. A seat without a keyboard has no keymap to read; the typist then
// starts from xkbcommon's default keymap (XKB_DEFAULT_LAYOUT and the other
// XKB_DEFAULT_* variables, as the compositor does).
//
// Every wait on the compositor (a round trip, a full socket) ends after the
// timeout; a typist whose connection ended or timed out stays unusable
// (kLost): make a new one to try again.
//
// Thread safety: none. One thread makes every call, from the constructor to
// the destructor (in the library, the evdev backend's thread).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace zelta::hook::wayland {

enum class TypistState {
    kReady,              // can type
    kNoCompositor,       // no WAYLAND_DISPLAY, or nothing accepts there
    kNoVirtualKeyboard,  // the compositor offers no zwp_virtual_keyboard_manager_v1
    kNoSeat,             // it offers no wl_seat
    kLost,               // the connection ended, timed out or was refused
};

enum class TypeResult {
    kTyped,          // every character that types something was sent and taken
    kUnavailable,    // the typist was not kReady; nothing sent
    kLost,           // the compositor went away (or stopped answering) meanwhile
    kKeymapRefused,  // the compositor refused a keymap and closed the connection
};

// The keystrokes that paste the clipboard: Ctrl+V in most programs,
// Shift+Insert (also in terminals and XWayland), Ctrl+Shift+V in terminals.
enum class PasteKeystroke { kCtrlV, kShiftInsert, kCtrlShiftV };

struct TypistOptions {
    // A socket name or absolute path, as WAYLAND_DISPLAY holds; empty: the
    // variable WAYLAND_DISPLAY.
    std::string display;
    // The longest wait for the compositor.
    std::chrono::milliseconds timeout{2000};
    // For tests: called with each keymap text before it is sent, returns
    // what is sent. Empty: sent as it is.
    std::function<std::string(std::string)> edit_keymap;
};

class VirtualKeyboardTypist {
  public:
    // Connects and reads the compositor's globals and the seat's keymap
    // (waits up to the timeout). Never throws; see state() and error().
    explicit VirtualKeyboardTypist(TypistOptions options = {});
    // Removes the virtual keyboard and disconnects.
    ~VirtualKeyboardTypist();
    VirtualKeyboardTypist(const VirtualKeyboardTypist&) = delete;
    VirtualKeyboardTypist& operator=(const VirtualKeyboardTypist&) = delete;

    TypistState state() const;
    bool available() const { return state() == TypistState::kReady; }
    // Why the typist is not kReady, for a log line; empty when it is.
    const std::string& error() const;

    // Types text into the focused window (first reads what the compositor
    // sent since the last call, a changed keymap among it). Controls and
    // characters that type nothing are left out as KeysymOf
    // (keymap_plan.h) says; an empty text sends nothing. Each character
    // arrives as its own code point: a combining mark after its base, an
    // emoji as one character. On kTyped the compositor has handled every
    // key (a round trip follows them), so what another device sends after
    // the call comes after the text. On kLost or kKeymapRefused some
    // characters may have arrived and the state is kLost.
    TypeResult Type(std::span<const char32_t> text);

    // Whether the user's keymap lacks a character of text that types
    // something, at any level of its first layout. False unless kReady.
    bool Lacks(std::span<const char32_t> text);
    // Strikes keystroke with the user's keymap: V (the key with v at its first
    // level, else the key of the US layout's V) or Insert, with Ctrl and Shift
    // held as modifiers. kTyped once the compositor has handled it; kLost and
    // kKeymapRefused as for Type().
    TypeResult StrikePaste(PasteKeystroke keystroke);

    // The connection's descriptor, to poll for readability on the caller's
    // loop; -1 without a connection. Calling Dispatch() when it is readable
    // keeps the user's keymap current between runs; Type() reads what is
    // pending in any case.
    int fd() const;
    // Reads and handles what the compositor sent, without waiting. False
    // unless the typist is kReady and stays so (a connection that ended
    // makes it kLost).
    bool Dispatch();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace zelta::hook::wayland
