// Which keyboard backends this library has, and which one "auto" stands for.
// Above the backends: it alone knows them all. In libzeltalib.so the evdev
// backend is a module loaded at its first need (evdev_module_loader.h); a
// program that links the evdev room itself has it built in.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/hook/host.h"
#include "platform/hook/typing.h"

namespace zelta::hook {

// The backend of that name ("sim", "x11", "evdev"), not installed; "evdev"
// loads its module first. nullptr when the name is unknown, not built into
// this library, or its module is missing or refused; then *why (when given)
// says which, for a person.
std::unique_ptr<Backend> CreateBackend(std::string_view name, std::string* why = nullptr);
// Whether CreateBackend knows that name, without creating or loading
// anything: for "evdev" from a module, whether the module is loaded or its
// file is where the library looks (a file found may still be refused).
bool BackendAvailable(std::string_view name);
// Loads what the backend of that name needs ahead of CreateBackend (the
// evdev module), so that a backend chosen by name is loaded when it is
// chosen, not later under the library's lock. A failure is left for
// CreateBackend to tell; anything else does nothing.
void PrepareBackend(std::string_view name);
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
// not built in, or whose module is missing or refused, fails the report.
TypingReport TypeText(std::string_view keyboard, std::span<const char32_t> text);

}  // namespace zelta::hook
