// The evdev/uinput keyboard backend, for Wayland sessions and the text
// console: it grabs the physical keyboards under /dev/input, hands each key
// to the hook and passes on what the hook does not swallow through a uinput
// virtual keyboard, on which it also types the hook's characters with the
// system's XKB layout (see key_router.h and text_typer.h).
//
// Needs read access to /dev/input/event* (group input) and write access to
// /dev/uinput (the udev rule packaging/udev/70-mirla.rules); docs/evdev.md
// says how. Without them Install() fails and error() says what to do.
#pragma once

#include <memory>
#include <string>

#include "platform/hook/host.h"

namespace zelta::hook {

struct EvdevPaths {
    std::string input_dir = "/dev/input";
    std::string uinput = "/dev/uinput";
};

std::unique_ptr<Backend> CreateEvdevBackend();
// The same backend on other device paths.
std::unique_ptr<Backend> CreateEvdevBackend(const EvdevPaths& paths);

}  // namespace zelta::hook
