// The evdev backend's view of the devices it drives, as small interfaces so
// that the routing logic runs against fake devices in tests and against
// /dev/input and /dev/uinput in the real backend (linux_input.h,
// uinput_keyboard.h).
//
// Thread safety: none. Every object is used by the backend's thread only.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <linux/input-event-codes.h>

namespace zelta::hook::evdev {

// The name of our own virtual keyboard, by which the backend recognises it
// among the input devices and leaves it alone.
inline constexpr std::string_view kVirtualKeyboardName = "Mirla virtual keyboard";

struct RawEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
    std::int64_t time_us = 0;  // when the kernel received it (CLOCK_MONOTONIC)
};

using KeyBits = std::bitset<KEY_CNT>;

enum class ReadStatus {
    kOk,    // the queued events were appended (possibly none)
    kGone,  // the device was removed (ENODEV) or failed for good
};

// One opened /dev/input/event* node. The destructor closes it, which also ends
// a grab.
class InputDevice {
  public:
    virtual ~InputDevice() = default;

    virtual const std::string& name() const = 0;
    // Has the keys of a typing keyboard and no pointer axes.
    virtual bool IsKeyboard() const = 0;
    // The keys the kernel holds as down (EVIOCGKEY). Returns false on failure.
    virtual bool HeldKeys(KeyBits& keys) = 0;
    // Whether the Caps Lock light is on (EVIOCGLED); false when unknown.
    virtual bool CapsLockLit() = 0;
    // EVIOCGRAB: from now on only this handle receives the device's events.
    virtual bool Grab() = 0;
    virtual void Ungrab() = 0;
    // Appends every event already queued, without waiting, in the order the
    // kernel received them.
    virtual ReadStatus Read(std::vector<RawEvent>& events) = 0;
    // Switches an indicator light (LED_*).
    virtual void SetLed(std::uint16_t led, bool on) = 0;
    // For poll(); -1 when there is nothing to wait on (fakes).
    virtual int fd() const = 0;
};

// Finds and opens the input device nodes.
class DeviceSource {
  public:
    virtual ~DeviceSource() = default;

    // The paths of the event nodes present now, in a stable order.
    virtual std::vector<std::string> List() = 0;
    // Opens a node for reading and writing. On failure returns nullptr and
    // stores the errno value in *error.
    virtual std::unique_ptr<InputDevice> Open(const std::string& path, int* error) = 0;
};

// The uinput keyboard through which keys are passed on and text is typed.
// The destructor releases every key the device holds and removes it.
class VirtualKeyboard {
  public:
    virtual ~VirtualKeyboard() = default;

    // Emits one EV_KEY event (value 0 up, 1 down, 2 repeat) and SYN_REPORT.
    virtual void Key(std::uint16_t code, std::int32_t value) = 0;
    // Appends the indicator changes (EV_LED) the system asked of the virtual
    // keyboard since the last call.
    virtual void ReadLeds(std::vector<RawEvent>& events) = 0;
    virtual int fd() const = 0;
};

}  // namespace zelta::hook::evdev
