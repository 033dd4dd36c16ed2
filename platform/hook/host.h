// The keyboard host: what the hook library needs of the platform to see and
// change keystrokes system-wide, behind one interface with one backend per
// way of reaching a keyboard (sim, x11, evdev).
//
// Thread safety: the library calls every method with its lock held, except
// Uninstall(), which it calls with the lock released because it waits for the
// backend's thread, and Yield(), which runs while the lock is released.
// A backend calls the hook procedure from a thread of its own, without holding
// any lock of its own that a method above also takes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "hooklib/core/key_rules.h"

namespace zelta::hook {

// KEYBOARDHOOK: -1 swallows the keystroke, anything else passes it on.
using HookProc = std::int32_t (*)(std::int16_t code, std::uint16_t virtual_key,
                                  std::uint32_t key_data);

// The library asks GetKeyState about kVkShift, kVkControl, kVkMenu and
// kVkCapital (hooklib/core/key_rules.h).

// What the hook may swallow at this moment, for backends that must choose in
// advance which keys they intercept (X11 passive grabs).
struct GrabSet {
    // Bit i of combos[s] is set when scan byte s with modifier index i has an
    // entry in the selector map, the current map or the pending dead key's map.
    std::uint8_t combos[256] = {};
    // Capture mode is on or a dead key is pending: every key-down must reach
    // the hook, whatever its combination.
    bool all_keys = false;
    // Silent mode without capture mode: the hook swallows nothing.
    bool silent = false;
    // Bit b of chars[b / 8] is set when some loaded text may type the
    // Windows-1252 character of byte b, so that a backend can prepare
    // characters its layout lacks.
    std::uint8_t chars[32] = {};
    // More characters the texts may type, for a UTF-8 file: the current map's
    // first, then the others', as many as fit; the rest are typed unprepared.
    static constexpr unsigned kMaxPrepared = 64;
    char32_t prepared[kMaxPrepared] = {};
    std::uint8_t prepared_count = 0;

    bool HasCombo(std::uint8_t scan, unsigned modifier_index) const {
        return (combos[scan] >> modifier_index) & 1u;
    }
    bool HasChar(std::uint8_t byte) const { return (chars[byte >> 3] >> (byte & 7)) & 1u; }
};

// How characters the keyboard layout lacks are typed, as the configuration
// file's settings UnicodeInput and PasteKeys name it ("clipboard",
// "ctrl+shift+v"); empty when not set. The environment's MIRLA_UNICODE_INPUT
// and MIRLA_PASTE_KEYS win over them. Backends that can type every character
// themselves (x11, sim) have no use for them.
struct TypingSettings {
    char unicode_input[32] = {};
    char paste_keys[32] = {};
};

class Backend {
  public:
    virtual ~Backend() = default;

    // A constant: valid for as long as the library is loaded.
    virtual const char* name() const = 0;

    // SetWindowsHookEx: from now on every keystroke is handed to proc. Returns
    // false, with error() saying why, when no keyboard could be reached.
    virtual bool Install(HookProc proc) = 0;
    // UnhookWindowsHookEx: stops delivering keystrokes, releases every grab
    // and every key it holds, and joins its threads before it returns.
    virtual void Uninstall() = 0;

    // CallNextHookEx: the keystroke goes on to the application unchanged.
    virtual std::int32_t CallNext(std::int16_t code, std::uint16_t virtual_key,
                                  std::uint32_t key_data) = 0;
    // GetKeyState at the keystroke being handled: bit 15 (negative) down,
    // bit 0 toggled on.
    virtual std::int16_t GetKeyState(std::uint8_t virtual_key) = 0;
    // GetFocus: the window that receives typed characters, 0 for none.
    virtual std::uintptr_t GetFocus() = 0;
    // PostMessage(WM_CHAR): types one Unicode character into window. Must not
    // block; a backend that types after the hook returns queues it.
    virtual void PostChar(std::uintptr_t window, char32_t code) = 0;
    // Yield: lets other work run for a moment.
    virtual void Yield() = 0;

    // The set of keys that the hook may swallow changed.
    virtual void UpdateGrabs(const GrabSet& grabs) = 0;

    // Whether the backend reaches a keyboard, and if not, why (for a person).
    // Both may be called from any thread. The text error() returns stays
    // valid and unchanged until the next Install() or the backend's
    // destruction: a backend that finds a new reason while running publishes
    // another text (a constant, or one written before it is published) and
    // never rewrites one it has given out. Set the text before working()
    // turns false, so that a reader who sees false also sees the reason.
    virtual bool working() const = 0;
    virtual const char* error() const = 0;
    // Why the backend cannot learn which application has the focus, so that
    // no application rule applies, for a person; nullptr while it follows the
    // focus (and while not installed). Any thread; the text stays valid and
    // unchanged as error()'s does.
    virtual const char* focus_error() const { return nullptr; }
    // The keyboard layout the backend types with and where it was read, for
    // a person ("de from sway (keyboard ...)"); nullptr when the backend
    // chooses none (X11 types with the server's own) or is not installed.
    // Any thread; the text stays valid and unchanged as error()'s does, and
    // a change is told through the status listener.
    virtual const char* layout() const { return nullptr; }

    // Where the backend reports, from any thread, that working() may have
    // changed. Set before Install and not while installed.
    void SetStatusListener(void (*listener)()) { status_listener_ = listener; }

    // The application that has the keyboard focus: its names (on X11 the
    // instance and class of WM_CLASS, on Wayland the app id and nullptr;
    // nullptr for a name not known), and whether it is this very process
    // (the editor), whose windows no application rule matches.
    using FocusListener = void (*)(const char* instance, const char* class_name, bool own);
    // Where the backend reports, from its thread and holding none of its own
    // locks, every change of the focused application; it may call back into
    // the backend. Set before Install and not while installed.
    void SetFocusListener(FocusListener listener) { focus_listener_ = listener; }

    // The file's choice of typing for the next Install. Not while installed.
    void SetTypingSettings(const TypingSettings& settings) { typing_settings_ = settings; }

  protected:
    void ReportStatusChange() const {
        if (status_listener_ != nullptr) status_listener_();
    }
    void ReportFocus(const char* instance, const char* class_name, bool own) const {
        if (focus_listener_ != nullptr) focus_listener_(instance, class_name, own);
    }
    const TypingSettings& typing_settings() const { return typing_settings_; }

  private:
    void (*status_listener_)() = nullptr;
    FocusListener focus_listener_ = nullptr;
    TypingSettings typing_settings_;
};

}  // namespace zelta::hook
