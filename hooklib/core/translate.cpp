/*
 * Turns a hook keystroke into an action by looking its scan code and modifiers up in the map
 * tables. TranslateKeystroke tests its cases in a fixed order: pass-through, selectors in map 0,
 * capture, then the current map, over which a pending dead key's map takes precedence. An entry it
 * finds goes to TypeEntry, which posts the text or, for a dead key, leaves the target map and
 * default text in TranslationState for the next press. SelectMap and FollowApplication change the
 * current map and drop that pending state. CollectGrabs reads the same state and tables, so it has
 * to agree with what TranslateKeystroke swallows.
 */
#include "hooklib/core/translate.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/utf8.h"
#include "common/windows1252.h"

#include "hooklib/core/dead_key.h"
#include "hooklib/core/key_rules.h"

namespace zelta {

namespace {

struct Keystroke {
    std::uint8_t scan;
    std::uint8_t modifier_index;
    bool down;
};

Keystroke ReadKeystroke(HookPlatform& platform, std::uint32_t key_data) {
    Keystroke key{};
    key.scan = static_cast<std::uint8_t>((key_data >> 16) & 0xFF);
    // Extended keys get bit 7, so scan 0x1D with bit 24 set becomes 0x9D and is looked up in a row
    // of its own.
    if (key_data & (1u << 24)) key.scan |= 0x80;
    unsigned bits = 0;
    if (platform.GetKeyState(kVkShift) < 0) bits |= kModifierShift;
    // Caps Lock sets the same bit as Shift, so both together still count as shifted and do not
    // cancel out.
    if (platform.GetKeyState(kVkCapital) & 1) bits |= kModifierShift;
    if (platform.GetKeyState(kVkControl) < 0) bits |= kModifierControl;
    if (key_data & (1u << 29)) bits |= kModifierAlt;
    key.modifier_index = static_cast<std::uint8_t>(bits);
    // Bit 31 marks a release and makes the signed word negative; a word of 0 counts as not down
    // too.
    key.down = static_cast<std::int32_t>(key_data) > 0;
    return key;
}

const std::uint8_t* Lookup(const MapTable& table, unsigned number, const Keystroke& key) {
    const MapString* map = MapOf(table, number);
    return map != nullptr ? map->Find(key.scan, key.modifier_index) : nullptr;
}

// Length of an entry's text: up to its end byte (or a terminator).
std::size_t EntryLength(const std::uint8_t* text) {
    std::size_t n = 0;
    while (text[n] != kEntryEnd && text[n] != 0) ++n;
    return n;
}

// Posts every character of a text: each byte's character in Windows-1252
// (the undefined bytes as the C1 controls of their number), each code point
// in UTF-8 (the loader keeps invalid texts out; a stray byte types nothing).
void PostText(HookPlatform& platform, std::uintptr_t focus, TextEncoding encoding,
              const std::uint8_t* text) {
    std::size_t length = EntryLength(text);
    if (encoding == TextEncoding::kWindows1252) {
        for (std::size_t i = 0; i < length; ++i) {
            char32_t c = Windows1252ToUnicode(text[i]);
            platform.PostChar(focus, c != 0 ? c : text[i]);
        }
        return;
    }
    std::string_view rest(reinterpret_cast<const char*>(text), length);
    while (!rest.empty()) {
        Utf8Char c = DecodeUtf8(rest);
        if (c.valid) platform.PostChar(focus, c.code);
        rest.remove_prefix(c.length);
    }
}

void TypeText(TranslationState& state, const MapTable& table, HookPlatform& platform,
              const std::uint8_t* text) {
    // Cleared before the focus test, so a dead key ends even when no window can take its text.
    // Only the flag changes, because text may point at state.dead_default.
    state.dead_pending = false;
    std::uintptr_t focus = platform.GetFocus();
    if (focus == 0) return;
    PostText(platform, focus, table.encoding, text);
}

// Copies a target name, which has at most 16 characters, into name.
void CopyTarget(char (&name)[kNameBytes + 1], const std::uint8_t* text, std::size_t length) {
    std::memcpy(name, text, length);
    name[length] = '\0';
}

// A target that resolves to map 0 is accepted and turns translation off. map_changed is set even
// when the map was already current.
void SwitchBySelector(TranslationState& state, MapTable& table, const std::uint8_t* text) {
    char name[kNameBytes + 1];
    std::size_t n = BytesOfChars(text, EntryLength(text), kNameCapacity, table.encoding);
    CopyTarget(name, text, n);
    SelectMap(state, table, IndexByMap(table, name));
    state.map_changed = true;
}

void StartDeadKey(TranslationState& state, MapTable& table, HookPlatform& platform,
                  const std::uint8_t* text, const DeadKeyValue& value) {
    char name[kNameBytes + 1];
    CopyTarget(name, text, value.map_length);
    std::uint8_t map = IndexByMap(table, name);
    if (map == 0) {
        // Without a usable target map the whole entry, name included, is typed as ordinary text.
        TypeText(state, table, platform, text);
        return;
    }
    // Copying also replaces the default of a dead key that was already pending, so in a chain of
    // dead keys the earlier default is not typed.
    std::size_t length = std::min<std::size_t>(value.default_length, kTextBytes - 1);
    std::memcpy(state.dead_default, value.default_text, length);
    state.dead_default[length] = '\0';
    state.dead_map = map;
    state.dead_pending = true;
}

void TypeEntry(TranslationState& state, MapTable& table, HookPlatform& platform,
               const std::uint8_t* text) {
    std::size_t length = EntryLength(text);
    DeadKeyValue value = ParseDeadKey(reinterpret_cast<const char*>(text), length,
                                      BytesOfChars(text, length, kNameCapacity, table.encoding));
    if (value.dead) {
        StartDeadKey(state, table, platform, text, value);
    } else {
        TypeText(state, table, platform, text);
    }
}

}  // namespace

void SelectMap(TranslationState& state, MapTable& table, std::uint8_t number) {
    table.current = number > table.count ? table.count : number;
    table.chosen = table.current;
    // Counts every selection, including one of the map already chosen; FollowApplication leaves
    // both this count and table.chosen alone.
    ++table.choices;
    state.dead_pending = false;
}

void FollowApplication(TranslationState& state, MapTable& table, const AppRule* rule) {
    // With map 2 chosen, a rule for map 4 of 5 makes 4 current, and a later null rule brings 2
    // back.
    std::uint8_t number = rule != nullptr ? rule->map : table.chosen;
    table.current = number > table.count ? table.count : number;
    state.dead_pending = false;
}

std::int32_t TranslateKeystroke(TranslationState& state, MapTable& table, HookPlatform& platform,
                                std::int16_t code, std::uint16_t virtual_key,
                                std::uint32_t key_data) {
    auto pass = [&] { return platform.CallNext(code, virtual_key, key_data); };
    if (code < 0) return pass();
    if (state.silent && !state.capture) return pass();
    if (HookAlwaysPasses(virtual_key)) return pass();
    Keystroke key = ReadKeystroke(platform, key_data);
    if (key.scan == kUnmappableScan) return pass();

    // Selectors come before the dead key and the current map, so they work in any map. Capture
    // skips them so that their combinations can be reported as well.
    if (const std::uint8_t* target = Lookup(table, 0, key); target != nullptr && !state.capture) {
        if (key.down) SwitchBySelector(state, table, target);
        return kSwallow;
    }
    if (state.capture) {
        if (key.down) {
            state.captured_scan = key.scan;
            // The index is stored with 8 added, so modifier index 3 is kept as 11.
            state.captured_modifiers = static_cast<std::uint16_t>(key.modifier_index + 8);
            platform.PostCapture();
        }
        return kSwallow;
    }

    // Map 0 holds selector targets, not texts, so it must not be searched here when it is the
    // current map.
    const std::uint8_t* entry = table.current != 0 ? Lookup(table, table.current, key) : nullptr;
    if (state.dead_pending) {
        // Releases, such as that of the dead key itself, must not end the wait for the follow-up
        // press.
        if (!key.down) return kSwallow;
        if (const std::uint8_t* follow = Lookup(table, state.dead_map, key)) {
            entry = follow;
        } else {
            // The follow-up key has no entry in the dead key's map: the default text goes out
            // first, then the key is handled by the current map as usual, or passed on if that has
            // no entry.
            TypeText(state, table, platform,
                     reinterpret_cast<const std::uint8_t*>(state.dead_default));
            platform.Yield();
            // Other work may have reloaded the maps meanwhile.
            entry = table.current != 0 ? Lookup(table, table.current, key) : nullptr;
        }
    }
    if (entry == nullptr) return pass();
    // The press was swallowed, so its release is kept from the application too.
    if (!key.down) return kSwallow;
    TypeEntry(state, table, platform, entry);
    return kSwallow;
}

void CollectGrabs(const TranslationState& state, const MapTable& table, GrabCombos& out) {
    std::memset(out.combos, 0, sizeof out.combos);
    out.all_keys = state.capture || state.dead_pending;
    out.silent = state.silent && !state.capture;
    // The dead key's map is not collected, since all_keys already covers every key while one is
    // pending.
    const MapString* maps[2] = {MapOf(table, 0),
                                table.current != 0 ? MapOf(table, table.current) : nullptr};
    for (const MapString* map : maps) {
        if (map == nullptr) continue;
        for (unsigned scan = 0; scan < 256; ++scan) {
            std::uint8_t r = map->row[scan];
            if (r == 0) continue;
            for (unsigned m = 0; m < kModifierCount; ++m) {
                // Row numbers start at 1, with 0 for a scan code without entries. Bit m stands for
                // modifier index m, so an entry at index 5 sets 0x20.
                if (map->offsets[r - 1][m] != 0)
                    out.combos[scan] |= static_cast<std::uint8_t>(1u << m);
            }
        }
    }
}

}  // namespace zelta
