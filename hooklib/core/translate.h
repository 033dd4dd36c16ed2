// The keyboard hook's decision for one keystroke: pass it on, swallow it,
// switch maps, report it to the editor, start a dead key or type a text.
//
// Pure: everything the decision needs of the platform comes through
// HookPlatform, so it runs the same on the simulated keyboard and on real
// ones. It allocates nothing.
//
// Thread safety: none; the library's lock guards the state and the table.
#pragma once

#include <cstdint>

#include "hooklib/core/app_rules.h"
#include "hooklib/core/maptable.h"
#include "hooklib/core/schema.h"

namespace zelta {

// A text of an entry, terminator included: a value of the file; 79
// characters of UTF-8 take up to four bytes each.
inline constexpr unsigned kTextCapacity = config::kValueCapacity;
inline constexpr unsigned kTextBytes = (kTextCapacity - 1) * 4 + 1;

struct TranslationState {
    bool installed = false;
    bool capture = false;  // SETDEMO
    bool silent = false;   // SETSILENT
    bool map_changed = false;
    bool dead_pending = false;
    std::uint8_t dead_map = 0;
    // The pending dead key's default text, copied out of its map string so
    // that a reload while the dead key is pending cannot leave it dangling.
    char dead_default[kTextBytes] = {};
    std::uint16_t captured_scan = 0;
    std::uint16_t captured_modifiers = 0;
};

// What the hook needs of the platform.
class HookPlatform {
  public:
    virtual std::int32_t CallNext(std::int16_t code, std::uint16_t virtual_key,
                                  std::uint32_t key_data) = 0;
    virtual std::int16_t GetKeyState(std::uint8_t virtual_key) = 0;
    virtual std::uintptr_t GetFocus() = 0;
    // Types one Unicode character: what a text of the table's encoding holds.
    virtual void PostChar(std::uintptr_t window, char32_t code) = 0;
    // The capture notification to the editor window.
    virtual void PostCapture() = 0;
    // Lets other work run; the table may change meanwhile.
    virtual void Yield() = 0;

  protected:
    ~HookPlatform() = default;
};

inline constexpr std::int32_t kSwallow = -1;

// Decides one keystroke; returns -1 to swallow it, else CallNext's result.
std::int32_t TranslateKeystroke(TranslationState& state, MapTable& table, HookPlatform& platform,
                                std::int16_t code, std::uint16_t virtual_key,
                                std::uint32_t key_data);

// Makes map number current and chosen (limited to count) and drops a
// pending dead key.
void SelectMap(TranslationState& state, MapTable& table, std::uint8_t number);

// The focus moved to another application: rule's map (nullptr: the chosen
// map) becomes current, limited to count, and a pending dead key is dropped.
void FollowApplication(TranslationState& state, MapTable& table, const AppRule* rule);

// The keys that the hook may swallow now, for the keyboard backend.
struct GrabCombos {
    std::uint8_t combos[256];
    bool all_keys;
    bool silent;
};
void CollectGrabs(const TranslationState& state, const MapTable& table, GrabCombos& out);

}  // namespace zelta
