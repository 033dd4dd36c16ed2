#include "platform/hook/backends/backends.h"

#include <cstdlib>
#include <cstring>

#include "platform/hook/sim/sim_backend.h"

#if ZELTA_HAVE_X11
#include "platform/hook/x11/x11_backend.h"
#endif
#if ZELTA_HAVE_EVDEV
#include "platform/hook/evdev/evdev_backend.h"
#endif

namespace zelta::hook {

const char* AutoBackendName() {
    const char* display = std::getenv("DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    bool is_wayland = (session != nullptr && std::strcmp(session, "wayland") == 0) ||
                      (wayland != nullptr && wayland[0] != '\0');
    // A library built without X11 still reaches an X session's keyboards
    // through evdev.
    bool x11_session = display != nullptr && display[0] != '\0' && !is_wayland;
    if (x11_session && (BackendAvailable("x11") || !BackendAvailable("evdev"))) return "x11";
    return "evdev";
}

std::unique_ptr<Backend> CreateBackend(std::string_view name) {
    if (name == "sim") return std::make_unique<SimBackend>();
#if ZELTA_HAVE_X11
    if (name == "x11") return CreateX11Backend();
#endif
#if ZELTA_HAVE_EVDEV
    if (name == "evdev") return CreateEvdevBackend();
#endif
    return nullptr;
}

bool BackendAvailable(std::string_view name) {
#if ZELTA_HAVE_X11
    if (name == "x11") return true;
#endif
#if ZELTA_HAVE_EVDEV
    if (name == "evdev") return true;
#endif
    return name == "sim";
}

const char* BackendNameConstant(std::string_view name) {
    for (const char* known : {"auto", "sim", "x11", "evdev"}) {
        if (name == known && (name == "auto" || BackendAvailable(name))) return known;
    }
    return nullptr;
}

}  // namespace zelta::hook
