#include "platform/hook/x11/typist.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <thread>

#include "platform/hook/x11/text_runs.h"
#include "platform/hook/x11/unicode_keysym.h"

namespace zelta::hook {

namespace {

// After a change of the keyboard mapping, the focused client must have read
// MappingNotify before it receives keys that depend on it; XSync proves only
// that the server applied the change. The same time the other way round:
// after a key, before a change of the place it was typed with, for clients
// that look keys up when they handle them.
constexpr auto kMappingSettle = std::chrono::milliseconds(40);

// Keys whose press toggles a state (locks, latches, group switches).
bool IsLockKeysym(KeySym sym) {
    if (sym == XK_Caps_Lock || sym == XK_Shift_Lock || sym == XK_Num_Lock ||
        sym == XK_Scroll_Lock) {
        return true;
    }
    bool iso = sym >= XK_ISO_Lock && sym <= XK_ISO_Level5_Lock;
    return iso && sym != XK_ISO_Level3_Shift && sym != XK_ISO_Level5_Shift;
}

}  // namespace

Typist::Typist(Display* display) : display_(display) {
    Reload();
}

Typist::~Typist() {
    for (XDevice* device : keyboards_) XFree(device);
}

std::uint64_t Typist::KeyOf(std::uint32_t keysym) {
    std::uint32_t code_point = CodePointOfKeysym(keysym);
    return code_point != 0 ? code_point : (kKeysymKey | keysym);
}

void Typist::Reload() {
    // Two requests and nothing else: the server sends MappingNotify each time
    // the keyboard that types changes (a physical one, then XTest), so this
    // runs often and must stay cheap.
    XDisplayKeycodes(display_, &min_keycode_, &max_keycode_);
    int count = max_keycode_ - min_keycode_ + 1;
    int per_code = 0;
    KeySym* syms =
        XGetKeyboardMapping(display_, static_cast<KeyCode>(min_keycode_), count, &per_code);
    if (syms == nullptr) return;  // the connection is gone
    auto sym_at = [&](int code, int level) -> KeySym {
        if (code < min_keycode_ || code > max_keycode_ || level >= per_code) return NoSymbol;
        return syms[(code - min_keycode_) * per_code + level];
    };

    slots_.clear();
    std::vector<unsigned> empty;
    shift_keycode_ = 0;
    caps_keycode_ = 0;
    modifier_keys_.reset();
    // Unshifted positions first so that a character found at both levels is
    // typed without Shift.
    for (int level = 0; level < 2; ++level) {
        for (int code = min_keycode_; code <= max_keycode_; ++code) {
            KeySym sym = sym_at(code, level);
            if (sym == NoSymbol) continue;
            slots_.try_emplace(KeyOf(static_cast<std::uint32_t>(sym)),
                               Slot{static_cast<unsigned>(code), level == 1});
        }
    }
    for (int code = min_keycode_; code <= max_keycode_; ++code) {
        bool none = true;
        for (int level = 0; level < per_code; ++level)
            none = none && sym_at(code, level) == NoSymbol;
        if (none) empty.push_back(static_cast<unsigned>(code));
        KeySym sym = sym_at(code, 0);
        if (sym == XK_Shift_L && shift_keycode_ == 0) shift_keycode_ = static_cast<unsigned>(code);
        if (sym == XK_Caps_Lock && caps_keycode_ == 0) caps_keycode_ = static_cast<unsigned>(code);
        // Keys that change what the next key types while held: besides the
        // modifier map's keys, AltGr-like keys that act through a virtual
        // modifier. Lock keys stay out: pressing one again afterwards would
        // toggle its lock.
        if (IsModifierKey(sym) && !IsLockKeysym(sym)) modifier_keys_.set(code);
    }
    spares_.Reload(empty, [&](unsigned code, bool shifted) {
        return static_cast<std::uint32_t>(sym_at(static_cast<int>(code), shifted ? 1 : 0));
    });

    masks_ = ModifierMasks{};
    XModifierKeymap* modmap = XGetModifierMapping(display_);
    for (int mod = 0; modmap != nullptr && mod < 8; ++mod) {
        for (int k = 0; k < modmap->max_keypermod; ++k) {
            int code = modmap->modifiermap[mod * modmap->max_keypermod + k];
            if (code == 0) continue;
            if (!IsLockKeysym(sym_at(code, 0))) modifier_keys_.set(code);
            if (mod < 3) continue;  // Shift, Lock and Control keep their masks
            unsigned mask = 1u << mod;
            for (int level = 0; level < 4; ++level) {
                KeySym sym = sym_at(code, level);
                if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L) masks_.alt = mask;
                if (sym == XK_Num_Lock) masks_.num_lock = mask;
                if (sym == XK_Scroll_Lock) masks_.scroll_lock = mask;
                if (sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch) masks_.level3 = mask;
            }
        }
    }
    if (modmap != nullptr) XFreeModifiermap(modmap);
    XFree(syms);
    if (masks_.level3 == masks_.alt) masks_.level3 = 0;
}

bool Typist::Lookup(std::uint32_t keysym, Slot& slot) const {
    auto it = slots_.find(KeyOf(keysym));
    if (it == slots_.end()) return false;
    slot = it->second;
    return true;
}

bool Typist::WriteBindingsXkb(const MappingChange& change) {
    if (!WriteBindingsXkb(XkbUseCoreKbd, change)) return false;
    // The core keyboard takes the keymap of the device that sends each key: a
    // physical keyboard's press in the middle of a text would bring back a
    // keymap without the bindings, and a client that looks keys up late would
    // read the text's keys in it. Each keyboard gets them too, the keys
    // between them its own.
    for (XDevice* device : keyboards_)
        WriteBindingsXkb(static_cast<unsigned>(device->device_id), change);
    return true;
}

bool Typist::WriteBindingsXkb(unsigned device, const MappingChange& change) {
    // The keys between the first and the last code go along unchanged, as the
    // device has them now, with their types: one request spans them all.
    XkbDescPtr xkb = XkbGetMap(display_, XkbKeySymsMask, device);
    if (xkb == nullptr) return false;
    for (const SpareKey& key : change.keys) {
        if (key.code < xkb->min_key_code || key.code > xkb->max_key_code) continue;
        XkbSymMapRec& map = xkb->map->key_sym_map[key.code];
        if (key.plain == 0) {
            XkbResizeKeySyms(xkb, static_cast<int>(key.code), 0);
            map = XkbSymMapRec{};
            continue;
        }
        KeySym* syms = XkbResizeKeySyms(xkb, static_cast<int>(key.code), 2);
        if (syms == nullptr) continue;
        syms[0] = key.plain;
        syms[1] = key.level2();
        map.kt_index[0] = XkbTwoLevelIndex;
        map.group_info = XkbSetGroupInfo(1, XkbWrapIntoRange, 0);
        map.width = 2;
    }
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(change.first());
    changes.num_key_syms = static_cast<unsigned char>(change.count());
    Bool sent = XkbChangeMap(display_, xkb, &changes);
    XkbFreeKeyboard(xkb, 0, True);
    return sent;
}

void Typist::WriteBindingsCore(const MappingChange& change) {
    // Without XKB the core request must carry whole rows of keysyms, so only
    // neighbouring codes share one.
    const std::vector<SpareKey>& keys = change.keys;
    std::size_t begin = 0;
    while (begin < keys.size()) {
        std::size_t end = begin + 1;
        while (end < keys.size() && keys[end].code == keys[end - 1].code + 1) ++end;
        std::vector<KeySym> syms;
        for (std::size_t i = begin; i < end; ++i) {
            syms.push_back(keys[i].plain);
            syms.push_back(keys[i].level2());
        }
        XChangeKeyboardMapping(display_, static_cast<int>(keys[begin].code), 2, syms.data(),
                               static_cast<int>(end - begin));
        begin = end;
    }
}

void Typist::AwaitHandled(const MappingChange& change) {
    if (typed_places_.empty()) return;
    if (std::chrono::steady_clock::now() < handled_at_ && typed_places_.Overwritten(change)) {
        // The keys must have left the server before clients can handle them.
        XSync(display_, False);
        std::this_thread::sleep_until(handled_at_);
    }
    if (std::chrono::steady_clock::now() >= handled_at_) typed_places_.Clear();
}

void Typist::WriteBindings(const MappingChange& change) {
    if (change.empty()) return;
    AwaitHandled(change);
    // Every client reads the whole keyboard mapping again at each change (a
    // toolkit compiles a new keymap): all codes go in one change.
    if (!WriteBindingsXkb(change)) WriteBindingsCore(change);
    for (const SpareKey& key : change.keys) {
        for (auto it = slots_.begin(); it != slots_.end();) {
            it = it->second.keycode == key.code ? slots_.erase(it) : std::next(it);
        }
        if (key.plain != 0) slots_[KeyOf(key.plain)] = Slot{key.code, false};
        if (key.shifted != 0) slots_[KeyOf(key.shifted)] = Slot{key.code, true};
    }
    XSync(display_, False);
    unsettled_codes_.reset();
    for (const SpareKey& key : change.keys) {
        if (key.code < 256) unsettled_codes_.set(key.code);
    }
    settled_at_ = std::chrono::steady_clock::now() + kMappingSettle;
}

void Typist::Prepare(const std::uint8_t (&chars)[32], std::span<const char32_t> more) {
    std::vector<std::uint32_t> missing;
    auto want = [&](std::uint32_t keysym) {
        Slot slot;
        if (keysym != 0 && !Lookup(keysym, slot) &&
            std::find(missing.begin(), missing.end(), keysym) == missing.end()) {
            missing.push_back(keysym);
        }
    };
    for (char32_t code : more) want(KeysymForCodePoint(code));
    for (unsigned byte = 0; byte < 256; ++byte) {
        if ((chars[byte >> 3] >> (byte & 7)) & 1u) {
            want(KeysymForByte(static_cast<std::uint8_t>(byte)));
        }
    }
    // Characters bound for earlier maps may stay; new ones only take free codes.
    std::vector<std::uint32_t> keep = spares_.BoundKeysyms();
    keep.insert(keep.end(), missing.begin(), missing.end());
    WriteBindings(spares_.Bind(missing, keep));
}

void Typist::SetKeyboards(const std::vector<int>& device_ids) {
    CloseKeyboards();
    for (int id : device_ids) {
        XDevice* device = XOpenDevice(display_, static_cast<XID>(id));
        if (device != nullptr) keyboards_.push_back(device);
    }
}

void Typist::CloseKeyboards() {
    for (XDevice* device : keyboards_) XCloseDevice(display_, device);
    keyboards_.clear();
}

std::bitset<256> Typist::PhysicallyDown() {
    std::bitset<256> down;
    for (XDevice* device : keyboards_) {
        XDeviceState* state = XQueryDeviceState(display_, device);
        if (state == nullptr) continue;
        auto* item = state->data;
        for (int i = 0; i < state->num_classes; ++i) {
            if (item->c_class == KeyClass) {
                auto* keys = reinterpret_cast<XKeyState*>(item);
                for (int code = 0; code < keys->num_keys && code < 256; ++code) {
                    if ((keys->keys[code >> 3] >> (code & 7)) & 1) down.set(code);
                }
            }
            item = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(item) + item->length);
        }
        XFreeDeviceState(state);
    }
    return down;
}

void Typist::Press(unsigned keycode) {
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    xtest_down_.set(keycode);
}

void Typist::PhysicalRelease(unsigned keycode) {
    if (keycode < 256 && xtest_down_.test(keycode)) Release(keycode);
}

void Typist::Release(unsigned keycode) {
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    xtest_down_.reset(keycode);
}

void Typist::Type(const std::vector<char32_t>& text) {
    std::vector<std::uint32_t> keysyms = KeysymsOf(text);
    if (keysyms.empty()) return;
    std::vector<TextRun> runs = RunsOf(keysyms);
    Held held;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::span<const std::uint32_t> run(keysyms.data() + runs[r].begin,
                                           runs[r].end - runs[r].begin);
        bool waited = BindMissing(runs[r]);
        waited = AwaitSettled(TypedKeys(run)) || waited;
        if (r == 0) {
            // Other keyboards may have changed the keys down while this one
            // waited.
            if (waited) DiscardAsked();
            std::bitset<256> typed = TypedKeys(keysyms);
            // The later runs' spare codes are not bound yet.
            for (unsigned code : spares_.spare()) {
                if (runs.size() > 1 && code < 256) typed.set(code);
            }
            held = LetGo(typed);
        }
        TypeKeysyms(run);
    }
    Relock(held);
    PressAgain(held);
    XFlush(display_);
}

std::vector<std::uint32_t> Typist::KeysymsOf(const std::vector<char32_t>& text) const {
    std::vector<std::uint32_t> keysyms;
    for (char32_t code : text) {
        std::uint32_t keysym = KeysymForCodePoint(code);
        if (keysym != 0) keysyms.push_back(keysym);
    }
    return keysyms;
}

std::vector<TextRun> Typist::RunsOf(const std::vector<std::uint32_t>& keysyms) const {
    auto in_layout = [this](std::uint32_t keysym) {
        Slot slot;
        return Lookup(keysym, slot) && !spares_.IsBound(keysym);
    };
    return SplitIntoRuns(keysyms, in_layout, 2 * spares_.spare().size());
}

bool Typist::BindMissing(const TextRun& run) {
    std::vector<std::uint32_t> missing;
    for (std::uint32_t keysym : run.spare) {
        if (!spares_.IsBound(keysym)) missing.push_back(keysym);
    }
    if (missing.empty()) return false;
    // The places of characters this run does not type may be taken back.
    WriteBindings(spares_.Bind(missing, run.spare));
    return true;
}

bool Typist::AwaitSettled(const std::bitset<256>& typed) const {
    if ((typed & unsettled_codes_).none() || std::chrono::steady_clock::now() >= settled_at_) {
        return false;
    }
    std::this_thread::sleep_until(settled_at_);
    return true;
}

std::bitset<256> Typist::TypedKeys(std::span<const std::uint32_t> keysyms) const {
    std::bitset<256> codes;
    for (std::uint32_t keysym : keysyms) {
        Slot slot;
        if (Lookup(keysym, slot) && slot.keycode < 256) codes.set(slot.keycode);
    }
    return codes;
}

void Typist::AskAhead() {
    if (asked_.pending) return;
    xcb_connection_t* connection = XGetXCBConnection(display_);
    asked_.keymap = xcb_query_keymap(connection).sequence;
    asked_.state = xcb_xkb_get_state(connection, XCB_XKB_ID_USE_CORE_KBD).sequence;
    asked_.pending = true;
}

void Typist::DiscardAsked() {
    if (asked_.pending) ReadKeyboard();
}

Typist::KeyboardNow Typist::ReadKeyboard() {
    AskAhead();
    asked_.pending = false;
    xcb_connection_t* connection = XGetXCBConnection(display_);
    KeyboardNow now;
    // Both requests went out together: one round trip for the two answers.
    xcb_query_keymap_reply_t* keymap =
        xcb_query_keymap_reply(connection, xcb_query_keymap_cookie_t{asked_.keymap}, nullptr);
    xcb_xkb_get_state_reply_t* state =
        xcb_xkb_get_state_reply(connection, xcb_xkb_get_state_cookie_t{asked_.state}, nullptr);
    if (keymap != nullptr) std::copy(std::begin(keymap->keys), std::end(keymap->keys), now.keys);
    if (state != nullptr) {
        now.locked_mods = state->lockedMods;
        now.locked_group = state->lockedGroup;
    }
    std::free(keymap);
    std::free(state);
    return now;
}

Typist::Held Typist::LetGo(const std::bitset<256>& typed) {
    // Whatever the user holds would change the characters: let go of it.
    const KeyboardNow now = ReadKeyboard();
    auto down = [&](unsigned code) { return ((now.keys[code >> 3] >> (code & 7)) & 1) != 0; };
    for (unsigned code = 8; code < 256; ++code) {
        // XTest still holds a key that a physical keyboard has let go of
        // since: let XTest go too (the server drops the release, the key being
        // up already), or its next press would count as a repeat.
        if (xtest_down_.test(code) && !down(code)) Release(code);
        // The server drops the press of a key that is down already: a key the
        // user holds goes up for the text, and stays up (pressed again it
        // would type once more).
        if (typed.test(code) && down(code) && !modifier_keys_.test(code)) Release(code);
    }
    Held held;
    for (unsigned code = 8; code < 256; ++code) {
        if (modifier_keys_.test(code) && down(code)) {
            held.modifiers.push_back(code);
            Release(code);
        }
    }
    held.caps_lock = (now.locked_mods & masks_.lock) != 0 && caps_keycode_ != 0;
    held.group = now.locked_group;
    if (held.caps_lock) {
        Press(caps_keycode_);
        Release(caps_keycode_);
    }
    if (held.group != 0) XkbLockGroup(display_, XkbUseCoreKbd, 0);
    return held;
}

void Typist::TypeKeysyms(std::span<const std::uint32_t> keysyms) {
    bool shifted = false;
    bool first = true;
    for (std::uint32_t keysym : keysyms) {
        Slot slot;
        if (!Lookup(keysym, slot)) continue;  // no spare code left for it
        if (slot.keycode < 256) typed_places_.Note(slot.keycode, slot.shifted, keysym);
        if (slot.shifted != shifted && shift_keycode_ != 0) {
            if (slot.shifted)
                Press(shift_keycode_);
            else
                Release(shift_keycode_);
            shifted = slot.shifted;
        }
        Press(slot.keycode);
        Release(slot.keycode);
        // The server delivers nothing before it has run through what it has
        // read: the first character goes alone, the rest behind it.
        if (first) XFlush(display_);
        first = false;
    }
    if (shifted) Release(shift_keycode_);
    XFlush(display_);
    handled_at_ = std::chrono::steady_clock::now() + kMappingSettle;
}

void Typist::Relock(const Held& held) {
    if (held.group != 0) XkbLockGroup(display_, XkbUseCoreKbd, held.group);
    if (held.caps_lock) {
        Press(caps_keycode_);
        Release(caps_keycode_);
    }
}

void Typist::PressAgain(const Held& held) {
    // A modifier the user let go of meanwhile stays up; one still held on a
    // physical keyboard goes down again. Without physical keyboards to ask,
    // everything released goes down again.
    if (held.modifiers.empty()) return;
    std::bitset<256> still_held;
    if (keyboards_.empty()) {
        for (unsigned code : held.modifiers) still_held.set(code);
    } else {
        still_held = PhysicallyDown();
    }
    for (unsigned code : held.modifiers) {
        if (still_held.test(code)) Press(code);
    }
}

void Typist::Restore() {
    char keymap[32] = {};
    XQueryKeymap(display_, keymap);
    std::bitset<256> physical = PhysicallyDown();
    for (unsigned code = 8; code < 256; ++code) {
        bool down = (keymap[code >> 3] >> (code & 7)) & 1;
        if (xtest_down_.test(code) && down && !physical.test(code)) Release(code);
    }
    CloseKeyboards();
    WriteBindings(spares_.ReleaseAll());
}

}  // namespace zelta::hook
