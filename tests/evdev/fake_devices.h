// Fake input devices and a fake virtual keyboard for the evdev backend's
// logic: the test plays the kernel (which keys are down, which events are
// queued, who holds a grab) and reads back what went out.
#pragma once

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hook/evdev/device_io.h"

namespace zelta::hook::evdev::testing {

// What the kernel knows of one device node.
struct FakeNode {
    std::string name = "AT Translated Set 2 keyboard";
    bool keyboard = true;
    int open_error = 0;       // errno for Open(), 0 to succeed
    bool grab_fails = false;  // another program holds a grab
    KeyBits held;             // EVIOCGKEY
    KeyBits pressed_at_grab;  // keys that go down while the grab is taken
    bool caps_lit = false;
    std::vector<RawEvent> queue;
    bool gone = false;  // unplugged: reads fail with ENODEV
    // Observed:
    bool grabbed = false;
    bool open = false;
    int grabs = 0;
    std::map<std::uint16_t, bool> lights;
    int fd = -1;
};

class FakeDevice final : public InputDevice {
  public:
    explicit FakeDevice(std::shared_ptr<FakeNode> node) : node_(std::move(node)) {
        node_->open = true;
    }
    ~FakeDevice() override {
        node_->open = false;
        node_->grabbed = false;  // closing ends the grab
    }
    const std::string& name() const override { return node_->name; }
    bool IsKeyboard() const override { return node_->keyboard; }
    bool HeldKeys(KeyBits& keys) override {
        keys = node_->held;
        return true;
    }
    bool CapsLockLit() override { return node_->caps_lit; }
    bool Grab() override {
        if (node_->grab_fails) return false;
        node_->grabbed = true;
        ++node_->grabs;
        if (node_->pressed_at_grab.any()) {
            node_->held |= node_->pressed_at_grab;
            node_->pressed_at_grab.reset();
        }
        return true;
    }
    void Ungrab() override { node_->grabbed = false; }
    ReadStatus Read(std::vector<RawEvent>& events) override {
        events.insert(events.end(), node_->queue.begin(), node_->queue.end());
        node_->queue.clear();
        return node_->gone ? ReadStatus::kGone : ReadStatus::kOk;
    }
    void SetLed(std::uint16_t led, bool on) override { node_->lights[led] = on; }
    int fd() const override { return node_->fd; }

  private:
    std::shared_ptr<FakeNode> node_;
};

class FakeSource final : public DeviceSource {
  public:
    std::shared_ptr<FakeNode> Add(const std::string& path, FakeNode node = {}) {
        auto shared = std::make_shared<FakeNode>(std::move(node));
        shared->fd = next_fd_++;
        nodes_[path] = shared;
        return shared;
    }
    void Unplug(const std::string& path) {
        nodes_[path]->gone = true;
        nodes_.erase(path);
    }
    std::vector<std::string> List() override {
        std::vector<std::string> paths;
        for (const auto& [path, node] : nodes_) paths.push_back(path);
        return paths;
    }
    std::unique_ptr<InputDevice> Open(const std::string& path, int* error) override {
        auto it = nodes_.find(path);
        if (it == nodes_.end()) {
            *error = ENOENT;
            return nullptr;
        }
        if (it->second->open_error != 0) {
            *error = it->second->open_error;
            return nullptr;
        }
        return std::make_unique<FakeDevice>(it->second);
    }

  private:
    std::map<std::string, std::shared_ptr<FakeNode>> nodes_;
    int next_fd_ = 100;
};

struct KeyOut {
    std::uint16_t code;
    std::int32_t value;
    bool operator==(const KeyOut&) const = default;
};

class FakeVirtualKeyboard final : public VirtualKeyboard {
  public:
    void Key(std::uint16_t code, std::int32_t value) override { out.push_back({code, value}); }
    void ReadLeds(std::vector<RawEvent>& events) override {
        events.insert(events.end(), lights.begin(), lights.end());
        lights.clear();
    }
    int fd() const override { return -1; }

    std::vector<KeyOut> out;
    std::vector<RawEvent> lights;  // set by the test: what the system asks
};

}  // namespace zelta::hook::evdev::testing
