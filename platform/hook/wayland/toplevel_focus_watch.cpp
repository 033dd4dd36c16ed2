/*
 * Keeps one Wayland connection that mirrors the compositor's windows into a ToplevelList and
 * remembers the focus last read from it. The constructor connects, binds the list's manager and
 * reads the first windows in two round trips; after that Dispatch reads what has arrived and
 * compares the focus with the remembered one. The static handlers run inside those reads and get
 * the Connection as their data pointer, so they change the same state that the methods look at
 * afterwards. A failed wait or a finished list sets kLost, from which nothing here returns to
 * kWatching.
 */
#include "platform/hook/wayland/toplevel_focus_watch.h"

#include <unistd.h>
#include <wayland-client.h>
#include <wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/hook/wayland/display_wait.h"

namespace zelta::hook::wayland {
namespace {

// The version whose events the listeners below handle (3 adds parent).
constexpr std::uint32_t kManagerVersion = 3;

// The proxy's id serves as the window's key. An id can be used again once its object is gone, so a
// closed window has to leave the list before a new one can come under the same number.
ToplevelList::Id IdOf(zwlr_foreign_toplevel_handle_v1* handle) {
    return wl_proxy_get_id(reinterpret_cast<wl_proxy*>(handle));
}

// size counts bytes, not entries: an array of 8 bytes holds two states. An empty array means that
// the window is not activated.
bool HasActivated(const wl_array* states) {
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
        if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) return true;
    }
    return false;
}

bool Contains(const char* text, std::string_view part) {
    return text != nullptr && std::string_view(text).find(part) != std::string_view::npos;
}

}  // namespace

// Owns the proxies and the display. The listeners keep its address, so it must stay where it was
// made; the watch holds it through a unique_ptr for that.
struct ToplevelFocusWatch::Connection {
    explicit Connection(WatchOptions chosen) : options(std::move(chosen)) {}
    ~Connection();

    void Connect();
    void ReadList();
    bool Dispatch();
    void Lose(Wait wait, const char* during);
    WaitClock::time_point Deadline() const { return WaitClock::now() + options.timeout; }

    static void HandleGlobal(void* data, wl_registry* registry, std::uint32_t name,
                             const char* interface, std::uint32_t version);
    static void HandleGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static void HandleToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                               zwlr_foreign_toplevel_handle_v1* handle);
    static void HandleFinished(void* data, zwlr_foreign_toplevel_manager_v1*);
    // Titles are not used, but the slot must be filled: libwayland aborts the process when an
    // event arrives whose listener function is null.
    static void HandleTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void HandleAppId(void* data, zwlr_foreign_toplevel_handle_v1* handle,
                            const char* app_id) {
        static_cast<Connection*>(data)->list.SetAppId(IdOf(handle), app_id);
    }
    static void HandleOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    // Only staged in the list; the focus does not change until HandleDone for the same window.
    static void HandleState(void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
        static_cast<Connection*>(data)->list.SetActivated(IdOf(handle), HasActivated(states));
    }
    static void HandleDone(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        static_cast<Connection*>(data)->list.Done(IdOf(handle));
    }
    // The id is read and the list entry removed while the proxy still exists. Taking the handle
    // out of handles keeps the destructor from destroying it a second time.
    static void HandleClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto& connection = *static_cast<Connection*>(data);
        connection.list.Remove(IdOf(handle));
        std::erase(connection.handles, handle);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    }
    static void HandleParent(void*, zwlr_foreign_toplevel_handle_v1*,
                             zwlr_foreign_toplevel_handle_v1*) {}

    static const wl_registry_listener kRegistryListener;
    static const zwlr_foreign_toplevel_manager_v1_listener kManagerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener kHandleListener;

    WatchOptions options;
    // Starts as the answer for a failed connect, so Connect needs to set nothing but the error
    // then.
    WatchState state = WatchState::kNoCompositor;
    std::string error;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager = nullptr;
    // The handles the compositor made and has not closed: their proxies are
    // ours to free.
    std::vector<zwlr_foreign_toplevel_handle_v1*> handles;
    ToplevelList list;
    // The focus as last reported; Dispatch tells a change by comparing with it, and a lost
    // connection leaves it alone.
    FocusedToplevel focused;
};

const wl_registry_listener ToplevelFocusWatch::Connection::kRegistryListener{HandleGlobal,
                                                                             HandleGlobalRemove};
const zwlr_foreign_toplevel_manager_v1_listener ToplevelFocusWatch::Connection::kManagerListener{
    HandleToplevel, HandleFinished};
// The slots follow the order of the protocol's events: title, app_id, output_enter, output_leave,
// state, done, closed, parent. One function ignores both output events, hence HandleOutput twice.
const zwlr_foreign_toplevel_handle_v1_listener ToplevelFocusWatch::Connection::kHandleListener{
    HandleTitle, HandleAppId, HandleOutput, HandleOutput,
    HandleState, HandleDone,  HandleClosed, HandleParent};

ToplevelFocusWatch::Connection::~Connection() {
    // libwayland frees no proxy at the disconnect: the handles still open
    // are destroyed first.
    for (zwlr_foreign_toplevel_handle_v1* handle : handles) {
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    }
    // Null when none was bound or when HandleFinished has already destroyed it.
    if (manager != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) wl_display_disconnect(display);
}

// Runs once for each global during the first round trip and binds only the first manager. The
// version is the lower of both sides': an offer of 1 is bound as 1, an offer of 4 as 3, since the
// listener has no slots for later events.
void ToplevelFocusWatch::Connection::HandleGlobal(void* data, wl_registry* registry,
                                                  std::uint32_t name, const char* interface,
                                                  std::uint32_t version) {
    auto& connection = *static_cast<Connection*>(data);
    if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0 ||
        connection.manager != nullptr) {
        return;
    }
    connection.manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                         std::min(version, kManagerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(connection.manager, &kManagerListener, data);
}

void ToplevelFocusWatch::Connection::HandleToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                                                    zwlr_foreign_toplevel_handle_v1* handle) {
    auto& connection = *static_cast<Connection*>(data);
    connection.list.Add(IdOf(handle));
    connection.handles.push_back(handle);
    // Added inside the handler, because the window's first events can follow in the same read and
    // libwayland drops events of a proxy without a listener.
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, data);
}

// The compositor ended the list: the focus can no longer be followed.
void ToplevelFocusWatch::Connection::HandleFinished(void* data,
                                                    zwlr_foreign_toplevel_manager_v1* manager) {
    auto& connection = *static_cast<Connection*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    // Cleared so that the destructor does not destroy it again.
    connection.manager = nullptr;
    connection.state = WatchState::kLost;
    connection.error = "the compositor ended its list of windows";
}

void ToplevelFocusWatch::Connection::Connect() {
    display = ConnectDisplay(options.display, error);
    if (display != nullptr) ReadList();
}

// The first round trip brings the globals, and HandleGlobal binds the manager while they are
// handled; the second brings the windows that the bind made the compositor send. With one round
// trip alone the focus would be looked up before the windows were in.
void ToplevelFocusWatch::Connection::ReadList() {
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    if (const Wait wait = RoundTrip(display, Deadline()); wait != Wait::kDone) {
        return Lose(wait, "reading its globals");
    }
    if (manager == nullptr) {
        state = WatchState::kNoToplevelList;
        error = "the compositor offers no list of windows (zwlr_foreign_toplevel_manager_v1)";
        return;
    }
    // The windows come right after the bind, each with its state and done.
    state = WatchState::kWatching;
    if (const Wait wait = RoundTrip(display, Deadline()); wait != Wait::kDone) {
        return Lose(wait, "reading its windows");
    }
    // HandleFinished may have run during the round trip; then the state is kLost and focused stays
    // empty.
    if (state == WatchState::kWatching) focused = list.Focused();
}

// Handles everything that arrived before it looks at the focus, so several changes in one read are
// reported as one, and a focus that went away and came back is reported as none.
bool ToplevelFocusWatch::Connection::Dispatch() {
    if (state != WatchState::kWatching) return false;
    if (const Wait wait = ReadNow(display, Deadline()); wait != Wait::kDone) {
        Lose(wait, "reading its events");
        return false;
    }
    if (state != WatchState::kWatching) return false;  // finished meanwhile
    FocusedToplevel now = list.Focused();
    // Compares the app id, not the window: moving between two windows of one application is no
    // change.
    if (now == focused) return false;
    focused = std::move(now);
    return true;
}

// Sets state and error only. The proxies stay until the destructor, and focused keeps its last
// value.
void ToplevelFocusWatch::Connection::Lose(Wait wait, const char* during) {
    state = WatchState::kLost;
    if (wait == Wait::kTimedOut) {
        error = "the compositor did not answer within " + std::to_string(options.timeout.count()) +
                " ms while " + during;
        return;
    }
    // 0 when libwayland recorded no error; the text then ends without a cause.
    const int cause = wl_display_get_error(display);
    error = std::string("the connection to the compositor ended while ") + during +
            (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
}

ToplevelFocusWatch::ToplevelFocusWatch(WatchOptions options)
    : connection_(std::make_unique<Connection>(std::move(options))) {
    connection_->Connect();
}

// Defined here because the unique_ptr can destroy a Connection only where the type is complete.
ToplevelFocusWatch::~ToplevelFocusWatch() = default;

WatchState ToplevelFocusWatch::state() const {
    return connection_->state;
}

const std::string& ToplevelFocusWatch::error() const {
    return connection_->error;
}

const FocusedToplevel& ToplevelFocusWatch::focused() const {
    return connection_->focused;
}

// An empty own_app_id matches nothing; without that check a focused window that gave no app id
// would count as ours.
bool ToplevelFocusWatch::own() const {
    const Connection& connection = *connection_;
    return connection.focused.any && !connection.options.own_app_id.empty() &&
           connection.focused.app_id == connection.options.own_app_id;
}

// poll skips negative descriptors, so the caller can leave -1 in its set.
int ToplevelFocusWatch::fd() const {
    return connection_->state == WatchState::kWatching ? wl_display_get_fd(connection_->display)
                                                       : -1;
}

bool ToplevelFocusWatch::Dispatch() {
    return connection_->Dispatch();
}

std::string ToplevelFocusWatch::Unfollowed(const char* desktop) const {
    return UnfollowedText(state(), desktop, error());
}

std::unique_ptr<FocusWatch> WatchFocus(std::chrono::milliseconds timeout) {
    WatchOptions options;
    options.timeout = timeout;
    options.own_app_id = ProgramAppId();
    return std::make_unique<ToplevelFocusWatch>(std::move(options));
}

// readlink writes no terminating NUL, so the view is built from the returned length.
std::string ProgramAppId() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string_view full(path, static_cast<std::size_t>(length));
    // Without a slash rfind gives npos, and npos + 1 is 0, which keeps the whole text. For
    // /usr/bin/editor.bin the name is editor.bin and the result editor; a name without a dot is
    // kept whole.
    std::string_view name = full.substr(full.rfind('/') + 1);
    return std::string(name.substr(0, name.find('.')));
}

std::string UnfollowedText(WatchState state, const char* desktop, const std::string& detail) {
    switch (state) {
        case WatchState::kWatching:
            return {};
        case WatchState::kNoCompositor:
            return "application rules are followed only on X11 and in Wayland sessions, and "
                   "no Wayland compositor was found (" +
                   detail + ")";
        case WatchState::kNoToplevelList:
            // A search for a part, not an equality, because the variable can hold a list, such as
            // ubuntu:GNOME.
            if (Contains(desktop, "KDE")) {
                return "application rules cannot be followed on KDE Plasma under Wayland: KWin "
                       "tells no other program which window has the focus";
            }
            if (Contains(desktop, "GNOME")) {
                return "application rules cannot be followed on GNOME under Wayland: GNOME Shell "
                       "tells no other program which window has the focus";
            }
            return "application rules cannot be followed under this Wayland compositor: it "
                   "offers no list of windows (zwlr_foreign_toplevel_manager_v1)";
        case WatchState::kLost:
            return "application rules are no longer followed: " + detail;
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace zelta::hook::wayland
