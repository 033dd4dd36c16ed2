// The evdev backend's logic: which input devices it grabs, how each key of a
// grabbed keyboard reaches the hook, and what goes out on the virtual
// keyboard. It owns no thread and no file of its own: the backend's thread
// calls it when a device node appears or goes, when a device has events, and
// when the system sets the lights; devices come from a DeviceSource.
//
// - A keyboard is grabbed only once it holds no key, so that no key the
//   system saw go down has its release taken away; until then its events are
//   left to the system. Our own virtual keyboard and devices that are not
//   keyboards are left alone.
// - A keyboard another program has grabbed (another remapper) stays open and
//   is taken as soon as that program lets go: when its events reach us, or
//   at the latest at the next retry.
// - Each key event of a grabbed keyboard (auto-repeats as key-downs) goes to
//   the hook, those of all keyboards in the order of their time stamps (Shift
//   on one keyboard applies to a key pressed just after it on another). A key
//   it passes on is re-emitted on the virtual keyboard, a key it swallows is
//   not. A release always goes out for a key that is down on the virtual
//   keyboard, so nothing sticks.
// - The characters the hook queued are typed after it returns, before the
//   key goes out when the hook passes it on (a dead key's default text, then
//   the key its follow-up map lacks), with the modifiers released; those
//   still held are pressed again just before the next key goes out, so
//   that a modifier released meanwhile does not seem tapped to the
//   application. A key the user holds that the text types is let go for the
//   text and stays up until the user lets go of it too: pressing it again
//   would type it once more.
// - Backspace, Escape and Enter held together (the panic sequence) release
//   every device and every key and call the panic handler.
//
// Thread safety: none, except KeyState(), which any thread may call.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/hook/evdev/char_queue.h"
#include "platform/hook/evdev/device_io.h"
#include "platform/hook/evdev/text_typer.h"
#include "platform/hook/evdev/virtual_keys.h"
#include "platform/hook/host.h"

namespace zelta::hook::evdev {

class KeyRouter {
  public:
    // Between retries while a keyboard is not ours.
    static constexpr int kRetryMs = 250;

    using PanicHandler = std::function<void()>;
    using WarningSink = std::function<void(const std::string&)>;

    // level3_key is the layout's AltGr key (0 for none): while it is held, the
    // hook sees Ctrl and Alt held. All references must outlive the router.
    KeyRouter(DeviceSource& source, VirtualKeyboard& keyboard, TextTyper& typer, CharQueue& chars,
              HookProc proc, std::uint16_t level3_key, PanicHandler panic, WarningSink warn);
    ~KeyRouter();

    // Opens every device present now.
    void Start();
    // A device node appeared or its permissions changed.
    void DeviceAppeared(const std::string& path);
    // A device node was removed.
    void DeviceRemoved(const std::string& path);
    // Some device has events to read (or an error to report): reads every
    // open device and handles what they queued in the order of the events'
    // time stamps, keeping each device's own order.
    void DevicesReadable();
    // The virtual keyboard has light changes to read.
    void LightsReadable();
    // The layout changed: its AltGr key (0 for none) from now on.
    void SetLevel3Key(std::uint16_t level3_key) { level3_key_ = level3_key; }
    // How long the backend may wait for events before it calls Retry(): -1
    // when every keyboard is grabbed by us, so that an idle backend never
    // wakes.
    int RetryTimeoutMs() const;
    // Tries again to grab the keyboards that are not ours yet: another
    // program may have let go of one, or the last key of one we wait for
    // may have been released where we could not see it.
    void Retry();
    // Ungrabs and closes every device and releases every key of the virtual
    // keyboard. The router does nothing afterwards.
    void Stop();

    // GetKeyState for Shift, Ctrl, Alt (down: bit 15) and Caps Lock (on: bit
    // 0; down: bit 15); 0 for other keys.
    std::int16_t KeyState(std::uint8_t virtual_key) const;

    // Replaces fds with those of the open devices, for poll().
    void PollFds(std::vector<int>& fds) const;

    std::size_t grabbed_count() const;
    // Keyboards waiting for their keys to be released.
    std::size_t waiting_count() const;
    // Keyboards another program has grabbed.
    std::size_t busy_count() const;
    // There are keyboards and every one is grabbed by another program, so no
    // key reaches the hook. Any thread may call it.
    bool every_keyboard_busy() const { return every_busy_.load(std::memory_order_relaxed); }
    // Device nodes that could not be opened for lack of permission.
    std::size_t denied_count() const { return denied_.size(); }
    bool stopped() const { return stopped_; }

  private:
    struct Device {
        std::string path;
        std::unique_ptr<InputDevice> io;
        bool grabbed = false;
        bool busy = false;      // our last grab failed: another program has it
        bool dropping = false;  // after SYN_DROPPED, until SYN_REPORT
        KeyBits held;
        std::vector<RawEvent> events;  // read, not handled yet
        std::size_t next = 0;          // the first of events not handled
        ReadStatus status = ReadStatus::kOk;
    };

    Device* Find(const std::string& path);
    void TryGrab(Device& device);
    void Remove(Device& device);
    // Removes the devices whose last read or grab found them gone.
    void RemoveGone();
    // The grabbed device whose next unhandled event is the earliest.
    Device* Earliest();
    void HandleEvent(Device& device, const RawEvent& event);
    void Resync(Device& device);
    void HandleKey(Device& device, std::uint16_t code, std::int32_t value);
    void Emit(std::uint16_t code, std::int32_t value);
    void TypeQueued();
    void RestoreModifiers();
    bool HeldAnywhere(std::uint16_t code) const;
    void UpdateKeyStates();
    void UpdateBusy();
    bool PanicHeld() const;

    DeviceSource& source_;
    VirtualKeyboard& keyboard_;
    VirtualKeys keys_;
    TextTyper& typer_;
    CharQueue& chars_;
    HookProc proc_;
    std::uint16_t level3_key_;
    PanicHandler panic_;
    WarningSink warn_;

    std::vector<std::unique_ptr<Device>> devices_;
    std::set<std::string> ignored_;  // not keyboards for us, until the node goes
    std::set<std::string> denied_;
    std::vector<RawEvent> events_;  // lights, and events read at a grab
    ReleasedModifiers owed_;        // released for a text, pressed again when needed
    std::array<char32_t, CharQueue::kCapacity> text_{};
    bool lights_seen_ = false;
    bool stopped_ = false;

    std::atomic<std::int16_t> shift_{0}, control_{0}, menu_{0}, capital_down_{0};
    std::atomic<bool> every_busy_{false};
};

}  // namespace zelta::hook::evdev
