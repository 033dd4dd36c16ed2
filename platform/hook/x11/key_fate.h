// What the X11 backend does with each key event that reaches it through its
// grabs: whether the hook sees it, and whether the key is swallowed, sent on
// through XTest (pressed) or let go of through XTest (released). Pure; no X
// connection needed.
//
// A key's press decides its fate and the repeats and the release follow it:
// - A key sent on is held through XTest, whose own auto-repeat repeats it, so
//   its repeats never reach the hook.
// - A key swallowed on the way down stays swallowed up to its release, and a
//   key sent on is let go of at its release, whatever the hook says then.
// - A repeat whose press the backend did not see (the key went down before
//   its grab) decides afresh, as a press would.
// - A physical release that went past the grabs (the grab ended while the key
//   was held) lets XTest go of a key sent on; a swallowed key's release always
//   comes through its grab.
// Capture mode, silent mode and a pending dead key do not appear here: they
// act through the grabs (which keys arrive at all) and through the hook's
// answer.
//
// Thread safety: none; the backend's thread only.
#pragma once

#include <array>
#include <cstdint>

namespace zelta::hook {

// What became of a key's last press.
enum class KeyFate : std::uint8_t { kNone, kSwallowed, kPassed };

enum class KeyPhase : std::uint8_t { kPress, kRepeat, kRelease };

// What goes out through XTest for the event.
enum class KeyOutput : std::uint8_t { kNothing, kPress, kRelease };

struct KeyStep {
    KeyFate fate;  // the key's fate after the event
    KeyOutput output;
    bool operator==(const KeyStep&) const = default;
};

// Whether an event of a key with this fate is handed to the hook at all.
bool ReachesHook(KeyFate fate, KeyPhase phase);

// The step for an event that reached the hook; swallowed is the hook's answer
// (false as well when the hook was not asked: a key outside the PC table).
KeyStep Settle(KeyFate fate, KeyPhase phase, bool swallowed);

// The step for a physical release that went past the grabs: kRelease when
// XTest must let go of the key (if it still holds it).
KeyStep SettlePhysicalRelease(KeyFate fate);

// The fates of all X key codes, with the rules above.
class KeyFates {
  public:
    void Clear() { fates_.fill(KeyFate::kNone); }
    bool ReachesHook(std::uint8_t keycode, KeyPhase phase) const {
        return hook::ReachesHook(fates_[keycode], phase);
    }
    KeyOutput Settle(std::uint8_t keycode, KeyPhase phase, bool swallowed) {
        return Apply(keycode, hook::Settle(fates_[keycode], phase, swallowed));
    }
    KeyOutput SettlePhysicalRelease(std::uint8_t keycode) {
        return Apply(keycode, hook::SettlePhysicalRelease(fates_[keycode]));
    }
    KeyFate fate(std::uint8_t keycode) const { return fates_[keycode]; }

  private:
    KeyOutput Apply(std::uint8_t keycode, KeyStep step) {
        fates_[keycode] = step.fate;
        return step.output;
    }

    std::array<KeyFate, 256> fates_{};
};

}  // namespace zelta::hook
