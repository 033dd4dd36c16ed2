// The input devices of a real system: the event nodes of a /dev/input
// directory, and an inotify watch that reports nodes coming and going.
//
// Thread safety: none; the backend's thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/hook/evdev/device_io.h"

namespace zelta::hook::evdev {

class LinuxDeviceSource final : public DeviceSource {
  public:
    explicit LinuxDeviceSource(std::string directory) : directory_(std::move(directory)) {}

    const std::string& directory() const { return directory_; }
    // The event* nodes of the directory, by number; empty when it cannot be
    // read.
    std::vector<std::string> List() override;
    // Opens read-write (for the lights), read-only when only that is allowed.
    std::unique_ptr<InputDevice> Open(const std::string& path, int* error) override;

  private:
    std::string directory_;
};

// Watches a directory for event* nodes created, changed (permissions) or
// deleted.
class DeviceWatcher {
  public:
    // Check fd() >= 0 for success; errno is kept when it fails.
    explicit DeviceWatcher(const std::string& directory);
    ~DeviceWatcher();
    DeviceWatcher(const DeviceWatcher&) = delete;
    DeviceWatcher& operator=(const DeviceWatcher&) = delete;

    int fd() const { return fd_; }
    // Reads what is queued: appeared(path) for a node created or changed,
    // removed(path) for one deleted.
    void Read(const std::function<void(const std::string&)>& appeared,
              const std::function<void(const std::string&)>& removed);

  private:
    std::string directory_;
    int fd_ = -1;
};

}  // namespace zelta::hook::evdev
