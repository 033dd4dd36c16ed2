#include "hooklib/library/library.h"

#include <cstring>
#include <new>

#include "hooklib/core/loader.h"
#include "hooklib/library/snapshot_reader.h"
#include "platform/profile/profile.h"

namespace zelta {

Library& TheLibrary() {
    // Placement into static storage: no destructor runs at exit, so the
    // uninstall at exit never meets a destroyed lock or table.
    alignas(Library) static unsigned char storage[sizeof(Library)];
    static Library* library = new (storage) Library;
    return *library;
}

namespace {

GrabInputs CurrentGrabInputs(const Library& library) REQUIRES(library.lock) {
    const TranslationState& s = library.state;
    return GrabInputs{.table_generation = library.table_generation,
                      .current = library.table.current,
                      .dead_map = s.dead_map,
                      .capture = s.capture,
                      .silent = s.silent,
                      .dead_pending = s.dead_pending};
}

}  // namespace

void SyncGrabs(Library& library) {
    if (library.backend == nullptr) return;
    GrabInputs now = CurrentGrabInputs(library);
    if (now == library.synced) return;
    library.synced = now;

    GrabCombos combos;
    CollectGrabs(library.state, library.table, combos);
    hook::GrabSet grabs;
    std::memcpy(grabs.combos, combos.combos, sizeof grabs.combos);
    grabs.all_keys = combos.all_keys;
    grabs.silent = combos.silent;
    std::memcpy(grabs.chars, library.table.chars, sizeof grabs.chars);
    library.backend->UpdateGrabs(grabs);
}

void ReloadAllMaps(Library& library) {
    if (library.config_path == nullptr) return;
    auto file = profile::Open(library.config_path);
    LoadMaps(library.table, SnapshotReader(*file));
    CollectChars(library.table);
    ++library.table_generation;
}

}  // namespace zelta
