#include "platform/hook/backends/backends.h"

#include <cstdlib>
#include <cstring>

#include "platform/hook/sim/sim_backend.h"

#if ZELTA_HAVE_X11
#include "platform/hook/x11/type_text.h"
#include "platform/hook/x11/x11_backend.h"
#endif
#if ZELTA_HAVE_EVDEV
#include "platform/hook/evdev/evdev_backend.h"
#include "platform/hook/evdev/type_text.h"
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

namespace {

std::string_view TypingKeyboardOf(std::string_view keyboard) {
    if (keyboard != "auto") return keyboard;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && wayland[0] != '\0') return "wayland";
    return std::string_view(AutoBackendName()) == "x11" ? "x11" : "evdev";
}

}  // namespace

TypingReport TypeText(std::string_view keyboard, std::span<const char32_t> text) {
    const std::string_view chosen = TypingKeyboardOf(keyboard);
#if ZELTA_HAVE_X11
    if (chosen == "x11") return TypeTextOnX11(text);
#endif
#if ZELTA_HAVE_EVDEV
    if (chosen == "wayland") return evdev::TypeTextThroughCompositor(text);
    if (chosen == "evdev") return evdev::TypeTextOnUinput(text);
#endif
    TypingReport report;
    report.failed = true;
    report.Note("no keyboard \"" + std::string(chosen) + "\" to type with in this library");
    return report;
}

}  // namespace zelta::hook
