// The virtual keyboard on /dev/uinput through which the backend passes keys
// on and types text.
//
// Thread safety: none; the backend's thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/hook/evdev/device_io.h"

namespace zelta::hook::evdev {

class UinputKeyboard final : public VirtualKeyboard {
  public:
    // Creates the device "Mirla virtual keyboard" with every keyboard key and
    // the usual lights. On failure returns nullptr and stores the errno value
    // in *error.
    static std::unique_ptr<UinputKeyboard> Create(const std::string& uinput_path, int* error);
    // Removes the device; the kernel releases what it still holds.
    ~UinputKeyboard() override;

    void Key(std::uint16_t code, std::int32_t value) override;
    void ReadLeds(std::vector<RawEvent>& events) override;
    int fd() const override { return fd_; }

  private:
    explicit UinputKeyboard(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace zelta::hook::evdev
