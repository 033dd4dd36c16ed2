// The library's single state: the map table, the translation state, the
// keyboard backend and the registered windows, behind one lock that stands for
// the cooperative scheduling the hook was designed for.
//
// Thread safety: every member below the lock is GUARDED_BY it, and every
// export and every hook call takes it. It is dropped in two places only, both
// visible to the analysis: UNINSTALL while the backend's thread is joined, and
// the hook's Yield. The status listener's lock and the backends' own locks
// are taken inside it or alone, never the other way round.
#pragma once

#include <cstdint>

#include "common/thread_annotations.h"
#include "hooklib/core/app_rules.h"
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

// What the keys the hook may swallow depend on; SyncGrabs tells the backend
// again only when one of them changed.
struct GrabInputs {
    std::uint32_t table_generation = ~0u;
    std::uint8_t current = 0, dead_map = 0;
    bool capture = false, silent = false, dead_pending = false;

    bool operator==(const GrabInputs&) const = default;
};

// The application that has the focus, as the backend last reported it.
struct FocusedApplication {
    static constexpr std::size_t kNameCapacity = 256;
    bool known = false;  // reported at all
    bool own = false;    // this process: no rule applies
    char instance[kNameCapacity] = {};
    char class_name[kNameCapacity] = {};
};

// The characters the backend may prepare, and what they were gathered for.
struct PreparedChars {
    std::uint32_t generation = ~0u;
    std::uint8_t current = 0;
    unsigned count = 0;
    char32_t chars[hook::GrabSet::kMaxPrepared] = {};
};

struct Library {
    Mutex lock;
    MapTable table GUARDED_BY(lock);
    TranslationState state GUARDED_BY(lock);
    char* config_path GUARDED_BY(lock) = nullptr;
    ZeltaWindow editor_window GUARDED_BY(lock) = 0;
    bool uninstalling GUARDED_BY(lock) = false;
    bool exit_handler_registered GUARDED_BY(lock) = false;

    // A constant of the host (hook::BackendNameConstant), so that
    // ZeltaKeyboardName can hand it out while another thread selects again.
    const char* keyboard_name GUARDED_BY(lock) = "auto";
    // Kept after UNINSTALL until the next INSTALL. The library calls its
    // methods under the lock (platform/hook/host.h), except Uninstall and
    // Yield, which it calls through a copy of the pointer once the lock is
    // dropped.
    hook::Backend* backend GUARDED_BY(lock) PT_GUARDED_BY(lock) = nullptr;
    // The chosen backend is missing or did not start.
    bool backend_failed GUARDED_BY(lock) = false;
    // Why the last INSTALL found no backend to start; written only there.
    char keyboard_error[kErrorCapacity] GUARDED_BY(lock) = {};

    RegisteredWindow windows[kMaxWindows] GUARDED_BY(lock);

    // The application rules, the focused application, and the rule that
    // gave the current map (-1: none, the chosen map is current).
    AppRules rules GUARDED_BY(lock);
    FocusedApplication focus GUARDED_BY(lock);
    // The last application other than this process that had the focus, and
    // how many times the focus went to such an application (0: never).
    FocusedApplication last_other GUARDED_BY(lock);
    std::uint32_t other_focus_count GUARDED_BY(lock) = 0;
    int active_rule GUARDED_BY(lock) = -1;
    // table.choices when the rule was applied: a choice since replaced it.
    std::uint32_t rule_choices GUARDED_BY(lock) = 0;
    bool rule_switched GUARDED_BY(lock) = false;

    // Raised by every change of the table's contents.
    std::uint32_t table_generation GUARDED_BY(lock) = 0;
    // What the grabs the backend was last told depend on.
    GrabInputs synced GUARDED_BY(lock);
    PreparedChars prepared GUARDED_BY(lock);
};

// The one instance. Never destroyed, so the exit handler can still use it.
Library& TheLibrary();

// Tells the backend which keys the hook may swallow, when that changed.
void SyncGrabs(Library& library) REQUIRES(library.lock);

// Loads every map and application rule from the configuration file, and
// applies the rules to the focused application again.
void ReloadAllMaps(Library& library) REQUIRES(library.lock);

// Makes current the map that the rules give the focused application, or the
// chosen map; tells the status listener when that changed the current map.
void ApplyApplicationRules(Library& library) REQUIRES(library.lock);

// The backend reports the focused application (hook::Backend::FocusListener).
// A new application gets the rules again; another window of the same one
// keeps what is current (a map selected there holds until the focus leaves).
// A new application of another process, with a name, is also noted as the
// last other application (ZeltaLastApplication).
void FocusedApplicationChanged(Library& library, const char* instance, const char* class_name,
                               bool own) REQUIRES(library.lock);

// Calls the status listener (zelta_keyboard.h), if one is set.
void ReportStatusChange();

}  // namespace zelta
