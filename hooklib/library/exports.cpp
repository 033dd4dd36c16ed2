// The library's C interface. Each export takes the library's lock and hands
// over to the module that does the work; the helpers here that expect it held
// say so with REQUIRES (common/thread_annotations.h).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "common/texts.h"
#include "common/thread_annotations.h"
#include "hooklib/core/keycodes.h"
#include "hooklib/core/loader.h"
#include "hooklib/core/schema.h"
#include "hooklib/library/library.h"
#include "hooklib/library/snapshot_reader.h"
#include "platform/hook/backends/backends.h"
#include "platform/hook/host.h"
#include "platform/hook/sim/sim_backend.h"
#include "platform/profile/profile.h"
#include "zelta_keyboard.h"
#include "zeltalib.h"

#ifndef ZELTA_VERSION_STAMP
#define ZELTA_VERSION_STAMP 0x7D3A4413u
#endif

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso_handle);
extern "C" void* __dso_handle;

namespace zelta {
namespace {

using config::kDefaultConfigFile;
using config::kKeySelected;
using config::kSectionSettings;

// The hook's view of the platform: the backend, plus the editor window and
// the lock, which Yield releases for a moment. Lives only inside KEYBOARDHOOK,
// whose caller holds the lock for every call the hook makes.
class LibraryPlatform final : public HookPlatform {
  public:
    explicit LibraryPlatform(Library& library) : library_(library) {}

    std::int32_t CallNext(std::int16_t code, std::uint16_t vk, std::uint32_t data) override
        REQUIRES(library_.lock) {
        return library_.backend->CallNext(code, vk, data);
    }
    std::int16_t GetKeyState(std::uint8_t vk) override REQUIRES(library_.lock) {
        return library_.backend->GetKeyState(vk);
    }
    std::uintptr_t GetFocus() override REQUIRES(library_.lock) {
        return library_.backend->GetFocus();
    }
    void PostChar(std::uintptr_t window, char32_t code) override REQUIRES(library_.lock) {
        library_.backend->PostChar(window, code);
    }
    void PostCapture() override REQUIRES(library_.lock) {
        ZeltaWindow window = library_.editor_window;
        if (window == 0 || window > kMaxWindows) return;
        const RegisteredWindow& target = library_.windows[window - 1];
        if (target.proc != nullptr) {
            target.proc(target.context, ZELTA_WM_COMMAND, ZELTA_CAPTURE_ID, ZELTA_CAPTURE_LPARAM);
        }
    }
    // Drops the lock itself rather than through KEYBOARDHOOK's MutexLock,
    // and takes it again before returning, so that the MutexLock still owns
    // it when the hook returns.
    void Yield() override REQUIRES(library_.lock) {
        hook::Backend* backend = library_.backend;
        library_.lock.Unlock();
        backend->Yield();
        library_.lock.Lock();
    }

  private:
    Library& library_;
};

// The status listener has a lock of its own: backends report from their
// threads, whether or not the library's lock is held at that moment.
struct StatusListener {
    Mutex lock;
    ZeltaStatusProc proc GUARDED_BY(lock) = nullptr;
    void* context GUARDED_BY(lock) = nullptr;
};

StatusListener& TheStatusListener() {
    // Never destroyed, like the library, and taken from no heap: the hook
    // may be the first to use it.
    alignas(StatusListener) static unsigned char storage[sizeof(StatusListener)];
    static StatusListener* listener = new (storage) StatusListener;
    return *listener;
}

}  // namespace

void ReportStatusChange() {
    StatusListener& listener = TheStatusListener();
    MutexLock guard(listener.lock);
    if (listener.proc != nullptr) listener.proc(listener.context);
}

namespace {

// The backend's report of the focused application, on its thread.
void ReportFocus(const char* instance, const char* class_name, bool own) {
    Library& library = TheLibrary();
    MutexLock guard(library.lock);
    if (!library.state.installed || library.uninstalling) return;
    FocusedApplicationChanged(library, instance, class_name, own);
}

// How the file asks for characters the keyboard layout lacks to be typed.
hook::TypingSettings TypingSettingsOf(const char* config_path) {
    hook::TypingSettings settings;
    profile::GetPrivateProfileString(kSectionSettings, config::kKeyUnicodeInput, "",
                                     settings.unicode_input, sizeof settings.unicode_input,
                                     config_path);
    profile::GetPrivateProfileString(kSectionSettings, config::kKeyPasteKeys, "",
                                     settings.paste_keys, sizeof settings.paste_keys, config_path);
    return settings;
}

// Starts the chosen keyboard backend, replacing the one of an earlier run.
void StartBackend(Library& library) REQUIRES(library.lock) {
    delete library.backend;
    library.backend = nullptr;
    const char* name = std::strcmp(library.keyboard_name, "auto") == 0 ? hook::AutoBackendName()
                                                                       : library.keyboard_name;
    std::string why;
    library.backend = hook::CreateBackend(name, &why).release();
    library.keyboard_error[0] = '\0';
    if (library.backend == nullptr) {
        std::snprintf(library.keyboard_error, sizeof library.keyboard_error, "%s", why.c_str());
        // Keep a simulated keyboard so the library still answers its calls.
        library.backend = hook::CreateBackend("sim").release();
        library.backend_failed = true;
        return;
    }
    library.backend->SetStatusListener(&ReportStatusChange);
    library.backend->SetFocusListener(&ReportFocus);
    library.backend->SetTypingSettings(TypingSettingsOf(library.config_path));
    library.backend_failed = !library.backend->Install(&KEYBOARDHOOK);
}

// The text ZeltaKeyboardError gives. Never a buffer that a later call
// rewrites: constants, the text the last INSTALL wrote, or the backend's own
// text, which stays unchanged until its next Install.
const char* KeyboardError(const Library& library) REQUIRES(library.lock) {
    if (!library.state.installed) return "The keyboard hook is not installed.";
    if (library.keyboard_error[0] != '\0') return library.keyboard_error;
    if (library.backend_failed || !library.backend->working()) return library.backend->error();
    return "";
}

// Why the installed backend cannot follow the focus; nullptr when it does or
// nothing is installed. The backend's text, unchanged until its next Install.
const char* FocusError(const Library& library) REQUIRES(library.lock) {
    if (!library.state.installed || library.backend == nullptr || library.backend_failed) {
        return nullptr;
    }
    return library.backend->focus_error();
}

bool KeyboardWorking(const Library& library) REQUIRES(library.lock) {
    return library.state.installed && library.backend != nullptr && !library.backend_failed &&
           library.backend->working();
}

void UninstallLocked(Library& library) REQUIRES(library.lock);

void UninstallAtExit(void*) {
    Library& library = TheLibrary();
    MutexLock guard(library.lock);
    UninstallLocked(library);
}

// Returns with the lock held, as it was called, but drops it meanwhile.
void UninstallLocked(Library& library) REQUIRES(library.lock) {
    if (!library.state.installed || library.uninstalling) return;
    library.uninstalling = true;
    // The backend's thread may be waiting for the lock inside the hook;
    // release it while the backend stops that thread.
    hook::Backend* backend = library.backend;
    library.lock.Unlock();
    if (backend != nullptr) backend->Uninstall();
    library.lock.Lock();

    // The map the user chose: a rule's map belongs to an application.
    char selected[8];
    NumberToText(selected, library.table.chosen, 2);
    profile::WritePrivateProfileString(kSectionSettings, kKeySelected, selected,
                                       library.config_path);
    ClearMapTable(library.table);
    ClearAppRules(library.rules);
    // The selector map belongs to the library too; the next INSTALL starts
    // from an empty table.
    StoreMap(library.table, 0, nullptr);
    ++library.table_generation;
    delete[] library.config_path;
    library.config_path = nullptr;
    library.state.installed = false;
    library.uninstalling = false;
}

}  // namespace
}  // namespace zelta

namespace {

// A name into a caller's buffer, cut to fit and terminated.
void CopyName(const char* name, char* out, int capacity) {
    if (out == nullptr || capacity < 1) return;
    std::size_t length = std::min(std::strlen(name), static_cast<std::size_t>(capacity - 1));
    std::memcpy(out, name, length);
    out[length] = '\0';
}

}  // namespace

using zelta::MutexLock;
using zelta::TheLibrary;

extern "C" {

uint32_t GETZELTAVERSION(void) {
    return ZELTA_VERSION_STAMP;
}

void INSTALL(ZeltaWindow editor, const char* config_file) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    if (library.state.installed) return;
    const char* path =
        config_file != nullptr && config_file[0] != '\0' ? config_file : zelta::kDefaultConfigFile;
    std::size_t length = std::strlen(path);
    library.config_path = new char[length + 1];
    std::memcpy(library.config_path, path, length + 1);
    library.editor_window = editor;

    zelta::TranslationState& state = library.state;
    std::uint16_t captured_modifiers = state.captured_modifiers;
    state = zelta::TranslationState{};
    state.captured_modifiers = captured_modifiers;
    library.table.current = 0;
    library.table.chosen = 0;
    library.active_rule = -1;

    if (!library.exit_handler_registered) {
        __cxa_atexit(&zelta::UninstallAtExit, nullptr, &__dso_handle);
        library.exit_handler_registered = true;
    }

    zelta::ResetMapTable(library.table);
    zelta::ReloadAllMaps(library);
    int selected = zelta::profile::GetPrivateProfileInt(
        zelta::kSectionSettings, zelta::kKeySelected, 0, library.config_path);
    if (selected < 0) selected = 0;
    if (selected > 255) selected = 255;
    zelta::SelectMap(state, library.table, static_cast<std::uint8_t>(selected));
    zelta::ApplyApplicationRules(library);

    zelta::StartBackend(library);
    state.installed = true;
    library.synced.table_generation = ~0u;
    zelta::SyncGrabs(library);
}

void UNINSTALL(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    zelta::UninstallLocked(library);
}

void LOADMAPS(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    zelta::ReloadAllMaps(library);
    zelta::SyncGrabs(library);
}

void LOADAMAP(uint8_t map) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    // Only a loaded slot has a section to read.
    if (library.config_path == nullptr || (map != 0 && map > library.table.count)) return;
    auto file = zelta::profile::Open(library.config_path);
    zelta::SnapshotReader reader(*file);
    // A file converted since the maps were loaded: the names are in the other
    // encoding too, so one map alone cannot be read.
    if (zelta::ReadEncoding(reader) != library.table.encoding) {
        zelta::ReloadAllMaps(library);
    } else {
        zelta::LoadAMap(library.table, map, reader);
        zelta::CollectChars(library.table);
        ++library.table_generation;
    }
    zelta::SyncGrabs(library);
}

void SELECTMAP(uint8_t map) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    zelta::SelectMap(library.state, library.table, map);
    zelta::SyncGrabs(library);
}

char* CODE(char* destination, uint8_t scan, uint8_t modifiers) {
    return zelta::CodeKey(destination, scan, modifiers);
}

int16_t DECODE(const char* key_code, uint8_t* scan, uint8_t* modifiers) {
    return zelta::DecodeKey(key_code, scan, modifiers);
}

uint16_t GETSCAN(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    return static_cast<uint16_t>(library.state.captured_modifiers * 256 +
                                 library.state.captured_scan);
}

void SETDEMO(uint8_t flag) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    library.state.capture = flag != 0;
    zelta::SyncGrabs(library);
}

void SETSILENT(uint8_t flag) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    library.state.silent = flag != 0;
    zelta::SyncGrabs(library);
}

const char* MAPBYINDEX(uint8_t map) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    return zelta::MapByIndex(library.table, map, library.state.installed);
}

uint8_t INDEXBYMAP(const char* name) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    return zelta::IndexByMap(library.table, name);
}

uint8_t GETLOADEDMAPS(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    return library.table.count;
}

uint8_t GETSELECTED(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    return library.table.current;
}

char* STRCODE(char* text, int16_t capacity) {
    return zelta::EscapeText(text, capacity);
}

char* STRDECODE(char* text) {
    return zelta::UnescapeText(text);
}

void ZeltaSetFocusedApplication(const char* instance, const char* class_name) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    zelta::FocusedApplicationChanged(library, instance, class_name, false);
}

int ZeltaCurrentRule(char* out, int capacity) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    if (out == nullptr || capacity < 1) return 0;
    bool ruled = library.active_rule >= 0 && library.rule_choices == library.table.choices;
    const char* pattern = ruled ? library.rules.rules[library.active_rule].pattern : "";
    std::size_t length = std::min(std::strlen(pattern), static_cast<std::size_t>(capacity - 1));
    std::memcpy(out, pattern, length);
    out[length] = '\0';
    return static_cast<int>(length);
}

uint32_t ZeltaLastApplication(char* instance, int instance_capacity, char* class_name,
                              int class_capacity) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    CopyName(library.last_other.instance, instance, instance_capacity);
    CopyName(library.last_other.class_name, class_name, class_capacity);
    return library.other_focus_count;
}

uint8_t ZeltaChosenMap(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    return library.table.chosen > library.table.count ? library.table.count : library.table.chosen;
}

int ZeltaTextEncoding(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    return library.table.encoding == zelta::TextEncoding::kUtf8 ? ZELTA_ENCODING_UTF8
                                                                : ZELTA_ENCODING_WINDOWS_1252;
}

char* ZeltaDecodeText(char* text, int encoding) {
    return zelta::UnescapeText(text, nullptr,
                               encoding == ZELTA_ENCODING_UTF8 ? zelta::TextEncoding::kUtf8
                                                               : zelta::TextEncoding::kWindows1252);
}

uint8_t GETSTATUS(uint8_t number) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    switch (number) {
        case ZELTA_STATUS_MAP_CHANGED: {
            bool changed = library.state.map_changed;
            library.state.map_changed = false;
            return changed ? 1 : 0;
        }
        case ZELTA_STATUS_KEYBOARD_WORKING:
            return zelta::KeyboardWorking(library) ? 1 : 0;
        case ZELTA_STATUS_CAPTURE:
            return library.state.capture ? 1 : 0;
        case ZELTA_STATUS_SILENT:
            return library.state.silent ? 1 : 0;
        case ZELTA_STATUS_DEAD_KEY_PENDING:
            return library.state.dead_pending ? 1 : 0;
        case ZELTA_STATUS_RULE_SWITCHED: {
            bool switched = library.rule_switched;
            library.rule_switched = false;
            return switched ? 1 : 0;
        }
        default:
            return 0;
    }
}

uint16_t WEP(uint16_t) {
    zelta::UninstallAtExit(nullptr);
    return 1;
}

int32_t KEYBOARDHOOK(int16_t code, uint16_t virtual_key, uint32_t key_data) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    if (library.backend == nullptr) return 0;
    zelta::LibraryPlatform platform(library);
    bool was_changed = library.state.map_changed;
    int32_t result = zelta::TranslateKeystroke(library.state, library.table, platform, code,
                                               virtual_key, key_data);
    zelta::SyncGrabs(library);
    if (library.state.map_changed && !was_changed) zelta::ReportStatusChange();
    return result;
}

// --- zelta_keyboard.h -------------------------------------------------------

int ZeltaSelectKeyboard(const char* name) {
    if (name == nullptr || zelta::hook::BackendNameConstant(name) == nullptr) return -1;
    zelta::hook::PrepareBackend(name);
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    library.keyboard_name = zelta::hook::BackendNameConstant(name);
    return 0;
}

const char* ZeltaKeyboardName(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    if (library.backend != nullptr && library.state.installed) return library.backend->name();
    return std::strcmp(library.keyboard_name, "auto") == 0 ? zelta::hook::AutoBackendName()
                                                           : library.keyboard_name;
}

const char* ZeltaKeyboardError(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    return zelta::KeyboardError(library);
}

int ZeltaFocusFollowed(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    return zelta::FocusError(library) == nullptr ? 1 : 0;
}

const char* ZeltaFocusError(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    const char* error = zelta::FocusError(library);
    return error != nullptr && library.rules.count > 0 ? error : "";
}

const char* ZeltaKeyboardLayout(void) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    if (!library.state.installed || library.backend == nullptr || library.backend_failed) return "";
    const char* layout = library.backend->layout();
    return layout != nullptr ? layout : "";
}

ZeltaWindow ZeltaRegisterWindow(ZeltaWindowProc proc, void* context) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    for (unsigned i = 0; i < zelta::kMaxWindows; ++i) {
        if (library.windows[i].proc == nullptr) {
            library.windows[i] = zelta::RegisteredWindow{proc, context};
            return static_cast<ZeltaWindow>(i + 1);
        }
    }
    return 0;
}

void ZeltaUnregisterWindow(ZeltaWindow window) {
    zelta::Library& library = TheLibrary();
    MutexLock guard(library.lock);
    if (window >= 1 && window <= zelta::kMaxWindows) library.windows[window - 1] = {};
}

void ZeltaSetStatusListener(ZeltaStatusProc proc, void* context) {
    zelta::StatusListener& listener = zelta::TheStatusListener();
    MutexLock guard(listener.lock);
    listener.proc = proc;
    listener.context = context;
}

void ZeltaSimSetSink(ZeltaSimSink sink, void* context) {
    zelta::hook::SimSetSink(sink, context);
}

void ZeltaSimSetKeyState(uint8_t virtual_key, int16_t state) {
    zelta::hook::SimSetKeyState(virtual_key, state);
}

void ZeltaSimSetFocus(int has_focus) {
    zelta::hook::SimSetFocus(has_focus != 0);
}

}  // extern "C"
