/*
 * Guards a configuration file against changes made behind the editor's back. One static map keeps
 * a shared snapshot per resolved path; RunOnConfigFile has ConfirmConfigFile compare it with a
 * fresh one, asks the user when they disagree, runs the command and then takes a new snapshot.
 * LoadedConfigFile has to follow a load of the maps, because without a snapshot nothing is
 * compared and the command simply runs.
 */
#include "editor/commands/config_file.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <utility>

#include "common/texts.h"
#include "hooklib/core/schema.h"
#include "platform/profile/profile.h"

namespace zelta::app {

namespace {

using Copy = std::shared_ptr<const profile::Snapshot>;

// The copies, by the path that their file name stands for.
std::map<std::string, Copy>& Copies() {
    static std::map<std::string, Copy> copies;
    return copies;
}

// Null means that no copy is kept. The shared pointer keeps a snapshot alive for its holder when
// the map's entry goes, as happens when Reload erases it while ConfirmConfigFile still holds the
// copy.
Copy KeptCopy(const std::string& file) {
    auto it = Copies().find(profile::ResolvePath(file.c_str()));
    return it == Copies().end() ? nullptr : it->second;
}

bool IsSettings(const profile::Section& section) {
    return EqualNames(section.name.c_str(), config::kSectionSettings);
}

// Names, keys and values are compared exactly and in order, so a change of case or two swapped
// lines count as a difference.
bool SameEntries(const profile::Section& a, const profile::Section& b) {
    if (a.name != b.name || a.entries.size() != b.entries.size()) return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        if (a.entries[i].key != b.entries[i].key || a.entries[i].value != b.entries[i].value) {
            return false;
        }
    }
    return true;
}

// Whether the two versions hold the same maps: every section but the
// settings alike, in order; comments and other lines aside.
bool SameMaps(const profile::Snapshot& a, const profile::Snapshot& b) {
    if (a.bytes() == b.bytes()) return true;
    // Gives the first index from i on that is no settings section, or the size of the list when
    // none is left.
    auto next = [](const std::vector<profile::Section>& sections, std::size_t i) {
        while (i < sections.size() && IsSettings(sections[i])) ++i;
        return i;
    };
    const std::vector<profile::Section>& left = a.sections();
    const std::vector<profile::Section>& right = b.sections();
    std::size_t i = next(left, 0);
    std::size_t j = next(right, 0);
    // Both sides skip settings on their own, so these may stand in different places: settings, A,
    // B against A, settings, B pairs A with A and B with B, and both indexes end at 3.
    for (; i < left.size() && j < right.size(); i = next(left, i + 1), j = next(right, j + 1)) {
        if (!SameEntries(left[i], right[j])) return false;
    }
    // When only one side has run out, the other holds an additional section, and the maps differ.
    return i == left.size() && j == right.size();
}

std::string Shown(const std::string& file) {
    return profile::ResolvePath(file.c_str());
}

MessageBoxText GoneQuestion(const std::string& file) {
    return {kFileGoneCaption,
            "\r\nThe configuration file " + Shown(file) +
                " is gone: it was deleted or moved while Mirla was running.\r\n\r\n"
                "Mirla still holds every map it shows. Write the file anew from them?",
            kFileGoneButtons};
}

MessageBoxText ChangedQuestion(const std::string& file) {
    return {kFileChangedCaption,
            "\r\nThe configuration file " + Shown(file) +
                " was changed or replaced by another program while Mirla was running: its "
                "maps are not the ones shown here.\r\n\r\nReload shows the file's maps; "
                "Overwrite writes the maps shown here over it.",
            kFileChangedButtons};
}

// Writes the copy back as the whole file; whether it took.
bool WriteCopy(const std::string& file, const Copy& copy, Outcome& outcome) {
    if (!profile::WriteProfileBytes(file.c_str(), copy->bytes())) {
        outcome.write_failed = true;
        return false;
    }
    // The snapshot must be taken again after the write, so that the next check compares with what
    // is now on disk.
    RememberConfigFile(file);
    outcome.refresh.push_back(ViewPart::kAll);
    return true;
}

void Reload(const std::string& file, Library& library, Outcome& outcome) {
    // The library loads first; the snapshot then stands for the maps it has just taken over.
    library.LoadMaps();
    LoadedConfigFile(file);
    outcome.maps_reloaded = true;
    outcome.refresh.push_back(ViewPart::kAll);
}

}  // namespace

void RememberConfigFile(const std::string& file) {
    Copy now = profile::Open(file.c_str());
    // Keeping the older copy here is what lets ConfirmConfigFile still offer to write a vanished
    // file anew.
    if (!now->exists()) return;
    Copies()[profile::ResolvePath(file.c_str())] = std::move(now);
}

void LoadedConfigFile(const std::string& file) {
    // RememberConfigFile alone would leave an old copy in place when the file is missing; erasing
    // first makes sure that no copy outlives the load it belonged to.
    Copies().erase(profile::ResolvePath(file.c_str()));
    RememberConfigFile(file);
}

bool ConfirmConfigFile(const std::string& file, Library& library, const Ask& ask,
                       Outcome& outcome) {
    const Copy copy = KeptCopy(file);
    if (!copy) return true;
    const Copy now = profile::Open(file.c_str());
    if (!now->exists()) {
        // Something that cannot be read is no vanished file; the write will
        // fail on it and say so.
        struct stat info {};
        if (stat(profile::ResolvePath(file.c_str()).c_str(), &info) == 0) return true;
        // Closing the box gives 0 and "Not now" gives 2; both keep the command from running.
        if (ask(GoneQuestion(file)) != 1) return false;
        return WriteCopy(file, copy, outcome);
    }
    if (SameMaps(*copy, *now)) {
        // Settings and comments may differ although the maps agree; taking them into the copy
        // keeps a later rewrite from bringing back old ones.
        RememberConfigFile(file);
        return true;
    }
    switch (ask(ChangedQuestion(file))) {
        case 1:
            Reload(file, library, outcome);
            return false;
        case 2:
            return WriteCopy(file, copy, outcome);
        default:
            return false;
    }
}

Outcome RunOnConfigFile(const std::string& file, Library& library, const Ask& ask,
                        const std::function<Outcome()>& command) {
    Outcome checked;
    // The outcome is handed back even though the command did not run, because after a reload the
    // window still has to refresh.
    if (!ConfirmConfigFile(file, library, ask, checked)) return checked;
    Outcome outcome = command();
    // Covers what the command wrote by other means than WriteConfigValue; the next check would
    // otherwise take a changed map for another program's work.
    RememberConfigFile(file);
    outcome.write_failed = outcome.write_failed || checked.write_failed;
    outcome.maps_reloaded = outcome.maps_reloaded || checked.maps_reloaded;
    outcome.refresh.insert(outcome.refresh.begin(), checked.refresh.begin(), checked.refresh.end());
    return outcome;
}

bool WriteConfigValue(const char* section, const char* key, const char* value,
                      const std::string& file) {
    if (!KeptCopy(file))
        return profile::WritePrivateProfileString(section, key, value, file.c_str());
    // On failure the copy stays untouched, so the next check can still offer to write a vanished
    // file from it.
    if (!profile::WriteExistingProfileString(section, key, value, file.c_str())) return false;
    RememberConfigFile(file);
    return true;
}

}  // namespace zelta::app
