/*
 * Turns a keyboard backend's name into a working backend, or into typed text, according to what
 * was compiled in and what session the environment describes. The build switches decide which
 * branches exist, and Evdev() hides whether the evdev entries come from a loaded module or from
 * code linked in. "auto" is not a backend itself: AutoBackendName resolves it for the hook and
 * TypingKeyboardOf for typing, by slightly different rules. Failures come back as text, in *why or
 * in the TypingReport.
 */
#include "platform/hook/backends/backends.h"

#include <cstdlib>
#include <cstring>

#include "platform/hook/sim/sim_backend.h"

#if ZELTA_HAVE_X11
#include "platform/hook/x11/type_text.h"
#include "platform/hook/x11/x11_backend.h"
#endif
#if ZELTA_EVDEV_MODULE
#include "platform/hook/backends/evdev_module_loader.h"
#elif ZELTA_HAVE_EVDEV
#include "platform/hook/evdev/evdev_backend.h"
#include "platform/hook/evdev/type_text.h"
#include "platform/hook/evdev_module/evdev_module.h"
#endif

namespace zelta::hook {

namespace {

std::string NotBuiltIn(std::string_view name) {
    return "The keyboard backend \"" + std::string(name) + "\" is not built into this library.";
}

#if ZELTA_EVDEV_MODULE

// nullptr, with *why set, when the module is missing or refused.
const EvdevModule* Evdev(std::string* why) {
    return LoadedEvdevModule(why);
}
bool EvdevAvailable() {
    return EvdevModuleFound();
}

#elif ZELTA_HAVE_EVDEV

std::unique_ptr<Backend> CreateLinkedEvdevBackend() {
    return CreateEvdevBackend();
}

// A program that links the evdev room has the module's entries at hand.
const EvdevModule* Evdev(std::string*) {
    // Static, so the returned pointer stays valid for the whole run. This variant cannot fail and
    // leaves the reason unset.
    static constexpr EvdevModule kLinked = {
        .abi = kEvdevModuleAbi,
        .version = "linked",
        .create_backend = &CreateLinkedEvdevBackend,
        .type_through_compositor = &evdev::TypeTextThroughCompositor,
        .type_on_uinput = &evdev::TypeTextOnUinput,
    };
    return &kLinked;
}
bool EvdevAvailable() {
    return true;
}

#endif

}  // namespace

const char* AutoBackendName() {
    const char* display = std::getenv("DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Either variable is enough for Wayland. DISPLAY is often set there too, for X programs, so
    // DISPLAY=:0 with WAYLAND_DISPLAY=wayland-0 gives "evdev".
    bool is_wayland = (session != nullptr && std::strcmp(session, "wayland") == 0) ||
                      (wayland != nullptr && wayland[0] != '\0');
    // A library built without X11 still reaches an X session's keyboards
    // through evdev.
    bool x11_session = display != nullptr && display[0] != '\0' && !is_wayland;
    // An X session gets "evdev" only if x11 is not built in and evdev is available. With neither,
    // the answer stays "x11", and CreateBackend then explains what is missing.
    if (x11_session && (BackendAvailable("x11") || !BackendAvailable("evdev"))) return "x11";
    return "evdev";
}

std::unique_ptr<Backend> CreateBackend(std::string_view name, std::string* why) {
    if (name == "sim") return std::make_unique<SimBackend>();
#if ZELTA_HAVE_X11
    if (name == "x11") return CreateX11Backend();
#endif
#if ZELTA_HAVE_EVDEV
    if (name == "evdev") {
        std::string reason;
        // reason is a local string because why may be null, while Evdev expects somewhere to
        // write.
        if (const EvdevModule* evdev = Evdev(&reason)) return evdev->create_backend();
        if (why != nullptr) *why = reason;
        return nullptr;
    }
#endif
    if (why != nullptr) *why = NotBuiltIn(name);
    return nullptr;
}

bool BackendAvailable(std::string_view name) {
#if ZELTA_HAVE_X11
    if (name == "x11") return true;
#endif
#if ZELTA_HAVE_EVDEV
    if (name == "evdev") return EvdevAvailable();
#endif
    return name == "sim";
}

void PrepareBackend(std::string_view name) {
#if ZELTA_HAVE_EVDEV
    std::string ignored;
    // Called only for its effect of loading the module ahead of use. A failure is dropped here;
    // CreateBackend asks again and reports it.
    if (name == "evdev") Evdev(&ignored);
#endif
}

const char* BackendNameConstant(std::string_view name) {
    for (const char* known : {"auto", "sim", "x11", "evdev"}) {
        // Returns the literal, not the caller's view, so the result is terminated and lives as
        // long as the program. "auto" needs the exception, since BackendAvailable knows only real
        // backends.
        if (name == known && (name == "auto" || BackendAvailable(name))) return known;
    }
    return nullptr;
}

namespace {

std::string_view TypingKeyboardOf(std::string_view keyboard) {
    if (keyboard != "auto") return keyboard;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Typing through the compositor needs its socket, so only WAYLAND_DISPLAY leads there. With
    // just XDG_SESSION_TYPE=wayland set, "auto" ends as "evdev".
    if (wayland != nullptr && wayland[0] != '\0') return "wayland";
    return std::string_view(AutoBackendName()) == "x11" ? "x11" : "evdev";
}

TypingReport Failed(const std::string& why) {
    TypingReport report;
    report.failed = true;
    report.Note(why);
    return report;
}

}  // namespace

// Names that no compiled branch takes, "sim" among them, reach the last line and come back as a
// failed report, so a caller has to look at failed before untyped.
TypingReport TypeText(std::string_view keyboard, std::span<const char32_t> text) {
    const std::string_view chosen = TypingKeyboardOf(keyboard);
#if ZELTA_HAVE_X11
    if (chosen == "x11") return TypeTextOnX11(text);
#endif
#if ZELTA_HAVE_EVDEV
    if (chosen == "wayland" || chosen == "evdev") {
        std::string why;
        const EvdevModule* evdev = Evdev(&why);
        if (evdev == nullptr) return Failed(why);
        return chosen == "wayland" ? evdev->type_through_compositor(text)
                                   : evdev->type_on_uinput(text);
    }
#endif
    return Failed("no keyboard \"" + std::string(chosen) + "\" to type with in this library");
}

}  // namespace zelta::hook
