// Finding and loading the evdev module (evdev_module/evdev_module.h) at its
// first need. The library looks in the folder it was loaded from, under
// mirla/ (lib/mirla/ in the build tree, ${libdir}/mirla installed), then in
// the folder it was built to install into. A module that is loaded stays
// loaded until the process ends: its backends and their threads live in it.
//
// Thread safety: every function may be called from any thread; loading is
// serialised by a lock of this file's own, taken inside the library lock or
// alone and never held while the module's entries run.
#pragma once

#include <string>
#include <vector>

#include "platform/hook/evdev_module/evdev_module.h"

namespace zelta::hook {

// The files to try, in order: library_dir/mirla/libzeltaevdev.so, then
// module_dir/libzeltaevdev.so. An empty folder is left out, and a file named
// twice is listed once.
std::vector<std::string> EvdevModuleCandidates(const std::string& library_dir,
                                               const std::string& module_dir);

// Loads the module at path (RTLD_NOW | RTLD_LOCAL) and checks its table: the
// entry point is there, and the table's interface number and version are this
// library's. Returns the table, valid until the process ends. On failure
// returns nullptr, closes what it opened and sets *why to a sentence for a
// person that names path: it cannot be loaded (the loader's reason), it is no
// evdev module, or it comes from another build.
// REQUIRES: why != nullptr.
const EvdevModule* OpenEvdevModule(const std::string& path, std::string* why);

// The library's module: loaded by the first call that finds a candidate file
// and kept. On failure returns nullptr with *why saying, for a person, which
// files were looked for, or why the one found was refused; a later call tries
// again.
// REQUIRES: why != nullptr.
const EvdevModule* LoadedEvdevModule(std::string* why);

// Whether the module is loaded, or a file is at one of the places
// LoadedEvdevModule tries: a look at the folders that loads nothing (a file
// that is found may still be refused when it is loaded).
bool EvdevModuleFound();

}  // namespace zelta::hook
