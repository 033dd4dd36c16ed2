// Which keyboard backends this library has, and which one "auto" stands for.
// Above the backends: it alone knows them all.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/hook/host.h"
#include "platform/hook/typing.h"

namespace zelta::hook {

// The backend of that name ("sim", "x11", "evdev"), or nullptr when it is
// unknown or not built into this library.
std::unique_ptr<Backend> CreateBackend(std::string_view name);
// Whether CreateBackend knows that name, without creating anything.
bool BackendAvailable(std::string_view name);
// The library's own constant for "auto" or an available backend's name, so
// that a caller may keep it for good; nullptr for any other name.
const char* BackendNameConstant(std::string_view name);

// The backend "auto" stands for in this session: "x11" when DISPLAY is set
// and the session is not Wayland, else "evdev"; "evdev" in an X session too
// when only that one is built in.
const char* AutoBackendName();

// Types text into the focused window without the hook, the way keyboard
// types ("x11": XTest; "wayland": the compositor's virtual keyboard, else
// as "evdev"; "evdev": a uinput keyboard; "auto": "x11" in an X session,
// "wayland" where WAYLAND_DISPLAY is set, else "evdev"). A name not known or
// not built in fails the report.
TypingReport TypeText(std::string_view keyboard, std::span<const char32_t> text);

}  // namespace zelta::hook
