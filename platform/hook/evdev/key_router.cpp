#include "platform/hook/evdev/key_router.h"

#include <algorithm>
#include <cerrno>

#include "platform/hook/keys/pc_keys.h"

namespace zelta::hook::evdev {

namespace {

constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);

}  // namespace

KeyRouter::KeyRouter(DeviceSource& source, VirtualKeyboard& keyboard, TextTyper& typer,
                     CharQueue& chars, HookProc proc, std::uint16_t level3_key, PanicHandler panic,
                     WarningSink warn)
    : source_(source),
      keyboard_(keyboard),
      keys_(keyboard),
      typer_(typer),
      chars_(chars),
      proc_(proc),
      level3_key_(level3_key),
      panic_(std::move(panic)),
      warn_(std::move(warn)) {
    events_.reserve(256);
}

KeyRouter::~KeyRouter() {
    Stop();
}

void KeyRouter::Start() {
    for (const std::string& path : source_.List()) DeviceAppeared(path);
}

KeyRouter::Device* KeyRouter::Find(const std::string& path) {
    for (auto& device : devices_) {
        if (device->path == path) return device.get();
    }
    return nullptr;
}

void KeyRouter::DeviceAppeared(const std::string& path) {
    if (stopped_ || Find(path) != nullptr || ignored_.count(path) != 0) return;
    int error = 0;
    std::unique_ptr<InputDevice> io = source_.Open(path, &error);
    if (!io) {
        // udev may not have set the node's group yet; its change of
        // permissions brings the node back here.
        if (error == EACCES || error == EPERM) denied_.insert(path);
        return;
    }
    denied_.erase(path);
    if (io->name() == kVirtualKeyboardName || !io->IsKeyboard()) {
        ignored_.insert(path);
        return;
    }
    auto device = std::make_unique<Device>();
    device->path = path;
    device->io = std::move(io);
    device->events.reserve(256);
    devices_.push_back(std::move(device));
    TryGrab(*devices_.back());
    RemoveGone();
}

void KeyRouter::DeviceRemoved(const std::string& path) {
    ignored_.erase(path);
    denied_.erase(path);
    if (Device* device = Find(path)) Remove(*device);
}

void KeyRouter::TryGrab(Device& device) {
    KeyBits held;
    if (!device.io->HeldKeys(held) || held.any()) return;  // wait for the release
    if (!device.io->Grab()) {
        if (!device.busy && warn_)
            warn_(device.path + " (" + device.io->name() +
                  ") is grabbed by another program; Mirla takes it as soon as that program "
                  "lets go of it");
        device.busy = true;
        return;
    }
    device.busy = false;
    // Events queued before the grab went to the system already.
    events_.clear();
    ReadStatus status = device.io->Read(events_);
    // A key that went down just before the grab took effect belongs to the
    // system: give the device back until it is released.
    if (status == ReadStatus::kGone || !device.io->HeldKeys(held) || held.any()) {
        device.io->Ungrab();
        if (status == ReadStatus::kGone) device.status = ReadStatus::kGone;
        return;
    }
    device.grabbed = true;
    device.held.reset();
    device.events.clear();  // read before the grab: the system's
    device.next = 0;
    if (!lights_seen_) keys_.SetCapsLock(device.io->CapsLockLit());
}

void KeyRouter::Remove(Device& device) {
    for (std::uint16_t code = 0; code < KEY_CNT; ++code) {
        if (!device.held.test(code)) continue;
        device.held.reset(code);
        if (!HeldAnywhere(code)) keys_.Release(code);
    }
    auto it = std::find_if(devices_.begin(), devices_.end(),
                           [&](const auto& d) { return d.get() == &device; });
    devices_.erase(it);
    UpdateKeyStates();
    UpdateBusy();
}

void KeyRouter::DevicesReadable() {
    if (stopped_) return;
    for (auto& device : devices_) {
        device->events.clear();
        device->next = 0;
        device->status = device->io->Read(device->events);
    }
    // Devices not ours yet: the system has their events. Try again once they
    // may have released the last key.
    for (auto& device : devices_) {
        if (device->grabbed || device->status == ReadStatus::kGone) continue;
        // While another program holds the grab, none of its events reach us.
        if (!device->events.empty()) device->busy = false;
        TryGrab(*device);
    }
    while (Device* device = Earliest()) {
        HandleEvent(*device, device->events[device->next++]);
        if (stopped_) return;
    }
    RemoveGone();
}

int KeyRouter::RetryTimeoutMs() const {
    // A keyboard another program holds sends us nothing until that program
    // lets go, and its first keys would then reach the system before we took
    // it: try it on a timer, but only while some keyboard is not ours.
    return grabbed_count() < devices_.size() ? kRetryMs : -1;
}

void KeyRouter::Retry() {
    if (stopped_) return;
    for (auto& device : devices_) {
        if (!device->grabbed) TryGrab(*device);
    }
    RemoveGone();
}

void KeyRouter::RemoveGone() {
    for (std::size_t i = devices_.size(); i-- > 0;) {
        if (devices_[i]->status == ReadStatus::kGone) Remove(*devices_[i]);
    }
    UpdateBusy();
}

void KeyRouter::UpdateBusy() {
    bool every = !devices_.empty() && std::all_of(devices_.begin(), devices_.end(),
                                                  [](const auto& d) { return d->busy; });
    every_busy_.store(every, std::memory_order_relaxed);
}

KeyRouter::Device* KeyRouter::Earliest() {
    Device* earliest = nullptr;
    for (auto& device : devices_) {
        if (!device->grabbed || device->next >= device->events.size()) continue;
        if (earliest == nullptr ||
            device->events[device->next].time_us < earliest->events[earliest->next].time_us) {
            earliest = device.get();
        }
    }
    return earliest;
}

void KeyRouter::HandleEvent(Device& device, const RawEvent& event) {
    if (device.dropping) {
        if (event.type == EV_SYN && event.code == SYN_REPORT) {
            device.dropping = false;
            Resync(device);
        }
        return;
    }
    if (event.type == EV_SYN && event.code == SYN_DROPPED) {
        device.dropping = true;
    } else if (event.type == EV_KEY) {
        HandleKey(device, event.code, event.value);
    }
}

// Events were lost: the kernel's key state is the truth. Keys released
// meanwhile are released through the hook like any other.
void KeyRouter::Resync(Device& device) {
    KeyBits now;
    if (!device.io->HeldKeys(now)) return;
    KeyBits lost = device.held & ~now;
    for (std::uint16_t code = 0; code < KEY_CNT && !stopped_; ++code) {
        if (lost.test(code)) HandleKey(device, code, 0);
    }
}

void KeyRouter::HandleKey(Device& device, std::uint16_t code, std::int32_t value) {
    if (code >= KEY_CNT) return;
    if (value == 0)
        device.held.reset(code);
    else
        device.held.set(code);
    UpdateKeyStates();
    if (value == 1 && PanicHeld()) {
        Stop();
        if (panic_) panic_();
        return;
    }

    bool pass = true;
    if (const keys::PcKey* key = keys::FromEvdev(code); key != nullptr && proc_ != nullptr) {
        keys::KeyEvent event;
        event.scan = key->scan;
        event.alt_held = menu_.load(std::memory_order_relaxed) != 0;
        event.release = value == 0;
        event.repeat = value == 2;
        pass = proc_(0, key->virtual_key, keys::KeyData(event)) != -1;
    }
    // What the hook queued comes first: a dead key's default text goes
    // before the key that the follow-up map lacks and the hook passes on.
    TypeQueued();
    // A release goes out even when swallowed, so that a key passed on before
    // a change of map is not left down.
    if (pass || value == 0) Emit(code, value);
}

void KeyRouter::Emit(std::uint16_t code, std::int32_t value) {
    if (value == 0) {
        for (std::size_t i = 0; i < owed_.count; ++i) {
            if (owed_.codes[i] == code) owed_.codes[i] = 0;  // released meanwhile
        }
        if (!HeldAnywhere(code)) keys_.Release(code);
        return;
    }
    RestoreModifiers();
    if (value == 1)
        keys_.Press(code);
    else
        keys_.Repeat(code);
}

void KeyRouter::RestoreModifiers() {
    for (std::size_t i = 0; i < owed_.count; ++i) {
        std::uint16_t code = owed_.codes[i];
        if (code != 0 && HeldAnywhere(code)) keys_.Press(code);
    }
    owed_.count = 0;
}

void KeyRouter::TypeQueued() {
    std::size_t n = chars_.Drain(text_.data());
    if (n == 0 || stopped_) return;
    ReleasedModifiers released = typer_.Type({text_.data(), n}, keys_);
    for (std::size_t i = 0; i < released.count && owed_.count < owed_.codes.size(); ++i) {
        owed_.codes[owed_.count++] = released.codes[i];
    }
}

bool KeyRouter::HeldAnywhere(std::uint16_t code) const {
    for (const auto& device : devices_) {
        if (device->held.test(code)) return true;
    }
    return false;
}

bool KeyRouter::PanicHeld() const {
    return HeldAnywhere(KEY_BACKSPACE) && HeldAnywhere(KEY_ESC) && HeldAnywhere(KEY_ENTER);
}

void KeyRouter::UpdateKeyStates() {
    bool level3 = level3_key_ != 0 && HeldAnywhere(level3_key_);
    bool shift = HeldAnywhere(KEY_LEFTSHIFT) || HeldAnywhere(KEY_RIGHTSHIFT);
    bool control = HeldAnywhere(KEY_LEFTCTRL) || HeldAnywhere(KEY_RIGHTCTRL) || level3;
    bool menu = HeldAnywhere(KEY_LEFTALT) || HeldAnywhere(KEY_RIGHTALT) || level3;
    shift_.store(shift ? kDown : 0, std::memory_order_relaxed);
    control_.store(control ? kDown : 0, std::memory_order_relaxed);
    menu_.store(menu ? kDown : 0, std::memory_order_relaxed);
    capital_down_.store(HeldAnywhere(KEY_CAPSLOCK) ? kDown : 0, std::memory_order_relaxed);
}

std::int16_t KeyRouter::KeyState(std::uint8_t virtual_key) const {
    switch (virtual_key) {
        case kVkShift:
            return shift_.load(std::memory_order_relaxed);
        case kVkControl:
            return control_.load(std::memory_order_relaxed);
        case kVkMenu:
            return menu_.load(std::memory_order_relaxed);
        case kVkCapital:
            return static_cast<std::int16_t>(capital_down_.load(std::memory_order_relaxed) |
                                             (keys_.caps_lock_on() ? 1 : 0));
        default:
            return 0;
    }
}

void KeyRouter::LightsReadable() {
    events_.clear();
    keyboard_.ReadLeds(events_);
    for (const RawEvent& event : events_) {
        if (event.type != EV_LED) continue;
        if (event.code == LED_CAPSL) {
            keys_.SetCapsLock(event.value != 0);
            lights_seen_ = true;
        }
        // The system cannot reach the lights of a grabbed keyboard itself.
        for (auto& device : devices_) {
            if (device->grabbed) device->io->SetLed(event.code, event.value != 0);
        }
    }
}

void KeyRouter::Stop() {
    if (stopped_) return;
    stopped_ = true;
    for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) {
        if ((*it)->grabbed) (*it)->io->Ungrab();
    }
    devices_.clear();
    keys_.ReleaseAll();
    owed_.count = 0;
    UpdateKeyStates();
    UpdateBusy();
}

void KeyRouter::PollFds(std::vector<int>& fds) const {
    fds.clear();
    for (const auto& device : devices_) fds.push_back(device->io->fd());
}

std::size_t KeyRouter::grabbed_count() const {
    return std::count_if(devices_.begin(), devices_.end(),
                         [](const auto& d) { return d->grabbed; });
}

std::size_t KeyRouter::waiting_count() const {
    return std::count_if(devices_.begin(), devices_.end(),
                         [](const auto& d) { return !d->grabbed && !d->busy; });
}

std::size_t KeyRouter::busy_count() const {
    return std::count_if(devices_.begin(), devices_.end(), [](const auto& d) { return d->busy; });
}

}  // namespace zelta::hook::evdev
