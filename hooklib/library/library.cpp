/*
 * Turns changes of maps, translation state or focus into a current map and a set of keys for the
 * backend to grab. A focus report is compared with the stored one, the rules then pick the map,
 * and the grabs are sent last, because they depend on that map. Reloading the file takes the same
 * path but leaves the sending to its caller. These functions work on the one Library and expect
 * its lock held.
 */
#include "hooklib/library/library.h"

#include <algorithm>
#include <cstdio>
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
    // Leaving before synced is written keeps the change outstanding, so a later call that finds a
    // backend still sends it. INSTALL relies on the comparison below too: it sets synced's
    // generation to ~0u to force an update.
    if (library.backend == nullptr) return;
    GrabInputs now = CurrentGrabInputs(library);
    if (now == library.synced) return;
    library.synced = now;

    GrabCombos combos;
    CollectGrabs(library.state, library.table, combos);
    hook::GrabSet grabs;
    // The size comes from the destination, so the source array must be at least as large and laid
    // out alike; the same holds for chars below.
    std::memcpy(grabs.combos, combos.combos, sizeof grabs.combos);
    grabs.all_keys = combos.all_keys;
    grabs.silent = combos.silent;
    std::memcpy(grabs.chars, library.table.chars, sizeof grabs.chars);
    // A dead key syncs the grabs twice a keystroke: the characters are
    // gathered again only when the maps or the current one changed.
    PreparedChars& prepared = library.prepared;
    if (prepared.generation != now.table_generation || prepared.current != now.current) {
        prepared.count =
            CollectTypedChars(library.table, prepared.chars, hook::GrabSet::kMaxPrepared);
        prepared.generation = now.table_generation;
        prepared.current = now.current;
    }
    std::copy(prepared.chars, prepared.chars + prepared.count, grabs.prepared);
    grabs.prepared_count = static_cast<std::uint8_t>(prepared.count);
    library.backend->UpdateGrabs(grabs);
}

// Raises table_generation without syncing the grabs, so callers run SyncGrabs afterwards; INSTALL
// does so once its backend exists.
void ReloadAllMaps(Library& library) {
    if (library.config_path == nullptr) return;
    auto file = profile::Open(library.config_path);
    SnapshotReader reader(*file);
    LoadMaps(library.table, reader);
    LoadAppRules(library.rules, library.table, reader);
    CollectChars(library.table);
    ++library.table_generation;
    ApplyApplicationRules(library);
}

void ApplyApplicationRules(Library& library) {
    const AppRule* rule = nullptr;
    if (library.focus.known && !library.focus.own) {
        const char* instance = library.focus.instance;
        const char* class_name = library.focus.class_name;
        rule = MatchAppRule(library.rules, instance[0] ? instance : nullptr,
                            class_name[0] ? class_name : nullptr);
    }
    // The matched rule points into rules.rules, so the subtraction gives its index: a pointer to
    // rules.rules + 2 gives 2.
    int active = rule == nullptr ? -1 : static_cast<int>(rule - library.rules.rules);
    std::uint8_t before = library.table.current;
    FollowApplication(library.state, library.table, rule);
    library.active_rule = active;
    library.rule_choices = library.table.choices;
    // Moving between rules that give the same map reports nothing. The listener runs with the
    // library's lock still held.
    if (library.table.current != before) {
        library.rule_switched = true;
        ReportStatusChange();
    }
}

void FocusedApplicationChanged(Library& library, const char* instance, const char* class_name,
                               bool own) {
    FocusedApplication now;
    now.known = true;
    now.own = own;
    // Names are cut to 255 characters before the comparison, so two that differ only beyond that
    // count as the same application.
    std::snprintf(now.instance, sizeof now.instance, "%s", instance != nullptr ? instance : "");
    std::snprintf(now.class_name, sizeof now.class_name, "%s",
                  class_name != nullptr ? class_name : "");
    bool same = library.focus.known && library.focus.own == now.own &&
                std::strcmp(library.focus.instance, now.instance) == 0 &&
                std::strcmp(library.focus.class_name, now.class_name) == 0;
    if (same) return;
    library.focus = now;
    // Going from one application to this process and back counts twice, as focus was overwritten
    // in between, while last_other kept its value.
    if (!own && (now.instance[0] != '\0' || now.class_name[0] != '\0')) {
        library.last_other = now;
        ++library.other_focus_count;
    }
    ApplyApplicationRules(library);
    SyncGrabs(library);
}

}  // namespace zelta
