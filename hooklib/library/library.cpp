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

void SyncGrabs(Library& library) {
    if (library.backend == nullptr) return;
    const TranslationState& s = library.state;
    auto& last = library.synced;
    if (last.table_generation == library.table_generation &&
        last.current == library.table.current && last.capture == s.capture &&
        last.silent == s.silent && last.dead_pending == s.dead_pending &&
        last.dead_map == s.dead_map) {
        return;
    }
    last.table_generation = library.table_generation;
    last.current = library.table.current;
    last.capture = s.capture;
    last.silent = s.silent;
    last.dead_pending = s.dead_pending;
    last.dead_map = s.dead_map;

    GrabCombos combos;
    CollectGrabs(s, library.table, combos);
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
