// The evdev backend as a module of its own (libzeltaevdev.so): the table of
// entries it hands the library, and the names by which the library finds it.
// The library loads the module only when evdev is asked for, so that a host
// on X11 never maps the evdev backend's libraries (libwayland-client,
// libxkbregistry and what they bring). backends/evdev_module_loader.h finds
// and checks it.
//
// Thread safety: the table is a constant; its entries are those of
// evdev/evdev_backend.h and evdev/type_text.h, with their own rules.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/hook/host.h"
#include "platform/hook/typing.h"

namespace zelta::hook {

// Raised at every change of EvdevModule below, of host.h's Backend or of
// typing.h's TypingReport, whose layouts the library and the module share.
inline constexpr std::uint32_t kEvdevModuleAbi = 2;

// The module's file name, and its one exported function.
inline constexpr char kEvdevModuleFile[] = "libzeltaevdev.so";
inline constexpr char kEvdevModuleEntry[] = "zelta_evdev_module";

struct EvdevModule {
    // These two stay first in every version, so that any library can read
    // them from any module and refuse one that is not of its own build.
    std::uint32_t abi;
    // The project's version ("0.1.0").
    const char* version;

    // CreateEvdevBackend() (evdev/evdev_backend.h): a new backend, not
    // installed.
    std::unique_ptr<Backend> (*create_backend)();
    // evdev::TypeTextThroughCompositor and evdev::TypeTextOnUinput
    // (evdev/type_text.h).
    TypingReport (*type_through_compositor)(std::span<const char32_t> text);
    TypingReport (*type_on_uinput)(std::span<const char32_t> text);
};

// The type of the module's exported function: its table, a constant that
// stays valid while the module is loaded.
using EvdevModuleEntryFunction = const EvdevModule* (*)();

}  // namespace zelta::hook
