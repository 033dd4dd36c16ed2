// The compositor's virtual keyboard as the evdev backend's CompositorTypist:
// the Wayland typist (platform/hook/wayland/virtual_keyboard_typist.h) on
// WAYLAND_DISPLAY, when the library is built with it.
//
// Thread safety: none; the typist belongs to the thread that made it.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/hook/evdev/compositor_typist.h"

namespace zelta::hook::evdev {

// Connects to the compositor on display (empty: WAYLAND_DISPLAY), waiting up
// to timeout for it. Never nullptr: a typist that cannot type says why in
// error() (no compositor, no virtual keyboards there, not built in).
std::unique_ptr<CompositorTypist> ConnectCompositor(
    const std::string& display = {},
    std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

}  // namespace zelta::hook::evdev
