// The library's single state: the map table, the translation state, the
// keyboard backend and the registered windows, behind one lock that stands for
// the cooperative scheduling the hook was designed for. Every export and every
// hook call runs under it.
#pragma once

#include <cstdint>
#include <mutex>

#include "hooklib/core/maptable.h"
#include "hooklib/core/translate.h"
#include "platform/hook/host.h"
#include "zelta_keyboard.h"

namespace zelta {

inline constexpr unsigned kMaxWindows = 16;
inline constexpr std::size_t kErrorCapacity = 512;

struct RegisteredWindow {
    ZeltaWindowProc proc = nullptr;
    void* context = nullptr;
};

struct Library {
    std::mutex lock;
    MapTable table;
    TranslationState state;
    char* config_path = nullptr;
    ZeltaWindow editor_window = 0;
    bool uninstalling = false;

    // A constant of the host (hook::BackendNameConstant), so that
    // ZeltaKeyboardName can hand it out while another thread selects again.
    const char* keyboard_name = "auto";
    hook::Backend* backend = nullptr;  // kept after UNINSTALL until the next INSTALL
    bool backend_failed = false;       // the chosen backend is missing or did not start
    // Why the last INSTALL found no backend to start; written only there.
    char keyboard_error[kErrorCapacity] = {};

    RegisteredWindow windows[kMaxWindows];

    // What the backend was last told, and what it depends on.
    std::uint32_t table_generation = 0;
    struct {
        std::uint32_t table_generation = ~0u;
        std::uint8_t current = 0, dead_map = 0;
        bool capture = false, silent = false, dead_pending = false;
    } synced;
};

// The one instance. Never destroyed, so the exit handler can still use it.
Library& TheLibrary();

// Tells the backend which keys the hook may swallow, when that changed.
// REQUIRES: lock held.
void SyncGrabs(Library& library);

// Loads every map from the configuration file. REQUIRES: lock held.
void ReloadAllMaps(Library& library);

}  // namespace zelta
