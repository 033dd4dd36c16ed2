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
#include <chrono>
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

// When the backend holds a keyboard with an active grab of its own. The
// passive grabs are synchronous: at a grabbed press the server freezes the
// keyboard and keeps its next events. The backend handles the press, types,
// then takes the keyboard (an active grab, so that the events the server kept
// come to the backend: replayed past a grab that has ended, the server would
// lose them; taken after the text, its round trip does not delay it), and
// lets the keyboard go on. Every key of the keyboard
// now reaches the backend and leaves in order after the text. The hold ends
// kLinger after every key pressed since it began is up again (keys held from
// before it do not keep it; their release comes through it all the same),
// so that a key sent on through XTest is not overtaken by its own release
// going straight past an ended hold.
//
// An event the server delivered through the hold before it processed the
// end (its serial is below the end's request) reaches the backend after the
// end: the keyboard was not frozen for it, and a press takes the keyboard
// again.
struct HoldStep {
    bool take = false;  // take the keyboard before the thaw
    bool thaw = false;  // let the frozen keyboard go on after it is handled
    bool operator==(const HoldStep&) const = default;
};

class KeyboardHolds {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLinger = std::chrono::milliseconds(30);

    // A key event of device that came through a grab, with the serial the
    // server gave it.
    HoldStep OnKey(int device, std::uint8_t keycode, KeyPhase phase, unsigned long serial,
                   Clock::time_point now);
    // The next held device whose hold has lingered long enough at now, or 0.
    int Due(Clock::time_point now) const;
    // The backend let go of device with the request of this serial.
    void Ended(int device, unsigned long serial);
    // When Due next names a device; Clock::time_point::max() for never.
    Clock::time_point NextEnd() const;
    bool held(int device) const;
    // The device has gone, or the grabs were dropped: no hold remains.
    void Forget(int device);
    void Clear() { holds_.fill({}); }

  private:
    struct Hold {
        int device = 0;  // 0: this entry is free
        bool active = false;
        std::array<std::uint64_t, 4> down{};
        Clock::time_point ends = Clock::time_point::max();
        unsigned long end_serial = 0;  // of the last end, while not active
    };
    Hold* Find(int device);
    const Hold* Find(int device) const;

    // Keyboards at once: more than a desk has.
    std::array<Hold, 8> holds_{};
};

}  // namespace zelta::hook
