// Types Unicode characters into the focused window through XTest, whatever the
// user is holding: held modifiers are released first and pressed again after,
// Caps Lock and the layout group are switched off for the text and back on.
// Characters the layout lacks, any Unicode character, are bound to spare key
// codes (which ones: spare_codes.h): ahead of time for the Windows-1252
// characters the loaded maps may type (Prepare, which the backend defers at
// its start: event_selection.h), else all of one text's missing characters
// just before it is typed. A text with more different missing characters
// than the spare codes hold is typed in runs that fit, each bound just before
// it (text_runs.h). A text that types a code changed a moment ago waits until
// clients have read the change, and a change that rebinds a place a key was
// typed with a moment ago waits until clients have handled that key. Each
// binding, and the unbinding at the end (Restore), is one change of the
// keyboard mapping, whatever codes it touches: every X client reads the whole
// mapping again at each change.
//
// Thread safety: none. Every method runs on the X11 backend's thread, which
// owns the connection.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "platform/hook/x11/grab_plan.h"
#include "platform/hook/x11/spare_codes.h"
#include "platform/hook/x11/text_runs.h"

namespace zelta::hook {

class Typist {
  public:
    explicit Typist(Display* display);
    // Frees the device handles still open without a request: after a lost
    // connection Restore is not called and the server is gone.
    ~Typist();
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

    // Reads the keyboard mapping and the modifier map again (after a change
    // of layout). Characters this typist bound stay bound where the server
    // still shows them; call Prepare again for the others.
    void Reload();
    // Binds the characters of more (in their order, the first most wanted),
    // then those among chars (bit b set: the character of byte b may be
    // typed), that the layout lacks to spare key codes, as far as there are
    // spare codes.
    void Prepare(const std::uint8_t (&chars)[32], std::span<const char32_t> more);
    // Asks the server now for what the next Type must know (the keys down,
    // the locks), so that the answers come with the next round trip the
    // caller makes anyway. Without it Type asks itself.
    void AskAhead();
    // Reads and drops the answers AskAhead brought, if Type did not use
    // them: call when the keystroke that asked is handled, so that a later
    // text never reads stale ones.
    void DiscardAsked();
    // Types characters in order, however many different ones the layout
    // lacks; characters without a keysym are skipped, and so are those the
    // layout lacks when it leaves no key code spare.
    void Type(const std::vector<char32_t>& text);
    // Presses or releases one key code through XTest, keeping track of what
    // XTest holds.
    void Press(unsigned keycode);
    void Release(unsigned keycode);
    // A physical keyboard let go of the key: XTest lets go of it too when it
    // still holds it (a modifier pressed again after a text), so that its
    // state follows the keyboard's.
    void PhysicalRelease(unsigned keycode);
    // The physical keyboards (XInput device ids): a modifier let go of while
    // a text was being typed is not pressed again after it.
    void SetKeyboards(const std::vector<int>& device_ids);
    // Unbinds every spare key code this typist bound and releases every key it
    // holds that is still down and not held on a physical keyboard. Call
    // before closing the connection.
    void Restore();

    const ModifierMasks& masks() const { return masks_; }
    // Whether the key code is a modifier key in the current modifier map.
    bool IsModifierKey(unsigned keycode) const { return modifier_keys_.test(keycode); }

  private:
    struct Slot {
        unsigned keycode = 0;
        bool shifted = false;
    };
    // The questions AskAhead sent, whose answers nobody has read yet.
    struct Asked {
        bool pending = false;
        unsigned keymap = 0;  // sequence numbers of the requests
        unsigned state = 0;
    };
    // The keys down on the core keyboard, its locked modifiers and group.
    struct KeyboardNow {
        std::uint8_t keys[32] = {};
        unsigned locked_mods = 0;
        unsigned locked_group = 0;
    };
    KeyboardNow ReadKeyboard();
    // What the user holds that Type let go of for the text.
    struct Held {
        std::vector<unsigned> modifiers;
        bool caps_lock = false;
        unsigned group = 0;
    };
    // Characters are keyed by code point, other keys by keysym with this bit.
    static constexpr std::uint64_t kKeysymKey = 1ull << 40;
    static std::uint64_t KeyOf(std::uint32_t keysym);

    bool Lookup(std::uint32_t keysym, Slot& slot) const;
    // The phases of Type, in order; BindMissing, AwaitSettled and
    // TypeKeysyms once per run.
    std::vector<std::uint32_t> KeysymsOf(const std::vector<char32_t>& text) const;
    std::vector<TextRun> RunsOf(const std::vector<std::uint32_t>& keysyms) const;
    // Whether it changed the mapping.
    bool BindMissing(const TextRun& run);
    std::bitset<256> TypedKeys(std::span<const std::uint32_t> keysyms) const;
    // Waits until the focused client has had time to read the last change of
    // the mapping, when the text types one of the codes it changed (bound
    // just now, or ahead of time a moment ago).
    // Whether it waited.
    bool AwaitSettled(const std::bitset<256>& typed) const;
    Held LetGo(const std::bitset<256>& typed);
    void TypeKeysyms(std::span<const std::uint32_t> keysyms);
    void Relock(const Held& held);
    void PressAgain(const Held& held);
    // Writes the change to the server in one change of the keyboard mapping
    // and points the lookup at the characters it binds. Waits first, when the
    // change rebinds a place typed with a moment ago, until clients have
    // handled those keys (AwaitHandled).
    void WriteBindings(const MappingChange& change);
    void AwaitHandled(const MappingChange& change);
    // Through XKB (false when the server lacks it) to the core keyboard and
    // to each physical keyboard, else the core protocol.
    bool WriteBindingsXkb(const MappingChange& change);
    bool WriteBindingsXkb(unsigned device, const MappingChange& change);
    void WriteBindingsCore(const MappingChange& change);
    std::bitset<256> PhysicallyDown();
    void CloseKeyboards();

    Display* display_;
    std::vector<XDevice*> keyboards_;
    int min_keycode_ = 8;
    int max_keycode_ = 255;
    std::map<std::uint64_t, Slot> slots_;
    SpareCodes spares_;
    ModifierMasks masks_;
    std::bitset<256> modifier_keys_;
    std::bitset<256> xtest_down_;
    unsigned shift_keycode_ = 0;
    unsigned caps_keycode_ = 0;
    // The codes of the last change of the mapping, and when clients will
    // have read it.
    Asked asked_;
    std::bitset<256> unsettled_codes_;
    std::chrono::steady_clock::time_point settled_at_{};
    // The places typed with since clients last had time to handle every key,
    // and when they will have handled the last ones.
    TypedPlaces typed_places_;
    std::chrono::steady_clock::time_point handled_at_{};
};

}  // namespace zelta::hook
