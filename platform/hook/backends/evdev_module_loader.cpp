/*
 * Locates libzeltaevdev.so by the folder of the binary that holds this code, or in the build's
 * install folder, and accepts it only when its interface number and version match.
 * LoadedEvdevModule walks the candidate paths, hands the first existing file to OpenEvdevModule
 * and keeps the table in module_loaded under module_mutex. EvdevModuleFound walks the same paths
 * but only tests that a file exists. A refused file leaves module_loaded null, so a later call
 * starts over.
 */
#include "platform/hook/backends/evdev_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/thread_annotations.h"

#ifndef ZELTA_PROJECT_VERSION
#error "ZELTA_PROJECT_VERSION comes from the build (platform/hook/CMakeLists.txt)"
#endif
#ifndef ZELTA_MODULE_DIR
#error "ZELTA_MODULE_DIR comes from the build (platform/hook/CMakeLists.txt)"
#endif

namespace zelta::hook {
namespace {

Mutex module_mutex;
// Once this holds a table it is not reset, since an accepted module is not closed.
const EvdevModule* module_loaded GUARDED_BY(module_mutex) = nullptr;

// The folder of the file this code was loaded from (libzeltalib.so, or the
// program that links the host statically); empty when the loader cannot say.
std::string OwnFolder() {
    Dl_info info{};
    // The address of a function defined in this file makes dladdr name the binary that holds this
    // code.
    if (dladdr(reinterpret_cast<void*>(&EvdevModuleFound), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    const char* slash = std::strrchr(info.dli_fname, '/');
    if (slash == nullptr) return {};
    // "/usr/lib/libzeltalib.so" gives "/usr/lib". For a file directly in the root one character is
    // kept, so the result is "/" and not empty.
    return std::string(info.dli_fname, slash == info.dli_fname ? 1 : slash - info.dli_fname);
}

std::vector<std::string> OwnCandidates() {
    return EvdevModuleCandidates(OwnFolder(), ZELTA_MODULE_DIR);
}

// folder must not be empty, since back() is called on it; both callers test that first.
std::string Join(const std::string& folder, std::string_view name) {
    return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

std::string Refusal(const std::string& path, const std::string& reason) {
    return "The keyboard backend \"evdev\" is not available: its module " + path + " " + reason;
}

}  // namespace

std::vector<std::string> EvdevModuleCandidates(const std::string& library_dir,
                                               const std::string& module_dir) {
    std::vector<std::string> files;
    auto add = [&files](const std::string& folder) {
        if (folder.empty()) return;
        const std::string file = Join(folder, kEvdevModuleFile);
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    };
    if (!library_dir.empty()) add(Join(library_dir, "mirla"));
    add(module_dir);
    return files;
}

const EvdevModule* OpenEvdevModule(const std::string& path, std::string* why) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // dlerror() hands out a message once and may return null, so it is read straight after the
        // failure and tested.
        const char* reason = dlerror();
        *why = Refusal(path, std::string("cannot be loaded: ") +
                                 (reason != nullptr ? reason : "no reason given") + ".");
        return nullptr;
    }
    auto entry = reinterpret_cast<EvdevModuleEntryFunction>(dlsym(handle, kEvdevModuleEntry));
    const EvdevModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr) {
        *why = Refusal(path, std::string("is not Mirla's evdev module (it has no ") +
                                 kEvdevModuleEntry + ").");
    } else if (module->abi != kEvdevModuleAbi ||
               std::strcmp(module->version != nullptr ? module->version : "",
                           ZELTA_PROJECT_VERSION) != 0) {
        *why = Refusal(path, "is from another build of Mirla (version " +
                                 std::string(module->version != nullptr ? module->version : "?") +
                                 ", interface " + std::to_string(module->abi) +
                                 "; this library is version " ZELTA_PROJECT_VERSION ", interface " +
                                 std::to_string(kEvdevModuleAbi) +
                                 "). Install the library and its module from one build.");
        module = nullptr;
    }
    // This waits until here because the refusal texts above read the version from a table that
    // lives inside the module. An accepted handle stays open, which keeps the returned pointer
    // valid.
    if (module == nullptr) dlclose(handle);
    return module;
}

const EvdevModule* LoadedEvdevModule(std::string* why) {
    MutexLock guard(module_mutex);
    if (module_loaded != nullptr) return module_loaded;
    const std::vector<std::string> candidates = OwnCandidates();
    for (const std::string& path : candidates) {
        // Only a missing file moves the search on. The first file present decides, even when it is
        // refused, so *why speaks of that file.
        if (access(path.c_str(), F_OK) != 0) continue;
        module_loaded = OpenEvdevModule(path, why);
        return module_loaded;
    }
    std::string looked;
    for (const std::string& path : candidates) looked += (looked.empty() ? "" : " or ") + path;
    *why =
        "The keyboard backend \"evdev\" is not available: its module is not installed (looked "
        "for " +
        (looked.empty() ? std::string(kEvdevModuleFile) : looked) + ").";
    return nullptr;
}

bool EvdevModuleFound() {
    {
        MutexLock guard(module_mutex);
        if (module_loaded != nullptr) return true;
    }
    for (const std::string& path : OwnCandidates()) {
        if (access(path.c_str(), F_OK) == 0) return true;
    }
    return false;
}

}  // namespace zelta::hook
