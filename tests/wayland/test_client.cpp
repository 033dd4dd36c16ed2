// zelta-wayland-client: a Wayland window for tests that type into it. It
// shows a window (xdg-shell) with the app id and title given, and records in
// a report folder what a test needs to see:
//   text           the UTF-8 of every key press, decoded through the keymap
//                  the compositor sent last before it (appended, flushed at
//                  once)
//   keymap         the keymap it holds now (replaced whole on each change)
//   first-keymap   the first keymap it received
//   events         a line per event: "keymap N", "enter", "leave", and
//                  "paste KEYS MIME" for each paste (KEYS: ctrl+v,
//                  shift+insert, ctrl+shift+v); the lines of a keymap and a
//                  paste come before keymap or text has them, so that a test
//                  that sees them there finds their lines
// The paste keystrokes (Ctrl+V, Shift+Insert, Ctrl+Shift+V) paste the
// clipboard as a program does: its offer read through wl_data_device in the
// first text type offered of text/plain;charset=utf-8, UTF8_STRING,
// text/plain, and appended to text as if typed.
// It ends on SIGTERM or SIGINT (exit 0) or when the compositor goes (exit 1).
//
//   zelta-wayland-client --report DIR [--app-id ID] [--title TITLE]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kPasteTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};
constexpr int kPasteWaitMs = 10000;  // a hang, not a speed

struct Options {
    std::string report;
    std::string app_id = "zelta-wayland-client";
    std::string title = "zelta-wayland-client";
};

// The state all callbacks share: it lives on main's stack and goes to each listener as its data
// pointer. The state member stays null until a keymap compiles, so OnKey and OnModifiers check it
// first.
struct Client {
    Options options;
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* surface = nullptr;
    xdg_surface* shell_surface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wl_buffer* buffer = nullptr;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    int keymaps = 0;
    int text_fd = -1;
    wl_data_device_manager* data_manager = nullptr;
    wl_data_device* data_device = nullptr;
    wl_data_offer* selection = nullptr;      // the clipboard's offer; null: empty
    std::vector<std::string> pending_types;  // of the offer introduced last
    std::vector<std::string> selection_types;
};

// Opens, appends and closes for one line, so the line is in the file when this returns. The order
// promised between events and the other files rests on that.
void Log(Client& client, const std::string& line) {
    std::ofstream(client.options.report + "/events", std::ios::app) << line << '\n';
}

// Replaces name in the report folder whole, so a reader never sees half.
void WriteReport(Client& client, const char* name, const std::string& content) {
    const std::string path = client.options.report + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the content is
    // complete before rename puts it in place; both names lie in one folder, where rename replaces
    // the old file in one step.
    std::ofstream(path + ".new", std::ios::binary) << content;
    std::rename((path + ".new").c_str(), path.c_str());
}

// Copies the keymap's text out of the shared memory, compiles it, swaps it in and records it.
// Another format or a failed mmap ends quietly; text that does not compile leaves the former
// keymap and state in use.
void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto& client = *static_cast<Client*>(data);
    void* mapped = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
                       ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                       : MAP_FAILED;
    close(fd);
    if (mapped == MAP_FAILED) return;
    const std::string text(static_cast<const char*>(mapped),
                           strnlen(static_cast<const char*>(mapped), size));
    munmap(mapped, size);
    xkb_keymap* keymap = xkb_keymap_new_from_string(
        client.context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        Log(client, "keymap-invalid");
        return;
    }
    // Both calls accept null, as on the first keymap. The new state starts with no modifier held
    // until the next OnModifiers.
    xkb_state_unref(client.state);
    xkb_keymap_unref(client.keymap);
    client.keymap = keymap;
    client.state = xkb_state_new(keymap);
    // The counter rises before the line is written, so the first keymap gives first-keymap and
    // "keymap 1", the second just "keymap 2".
    if (client.keymaps++ == 0) WriteReport(client, "first-keymap", text);
    Log(client, "keymap " + std::to_string(client.keymaps));
    WriteReport(client, "keymap", text);
}

void OnEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
    Log(*static_cast<Client*>(data), "enter");
}

void OnLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    Log(*static_cast<Client*>(data), "leave");
}

// The paste keystroke the key pressed makes, as MIRLA_PASTE_KEYS names it;
// nullptr for none.
const char* PasteKeys(Client& client, std::uint32_t code) {
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(client.state, code);
    // The call gives -1 for a modifier the keymap does not have; > 0 counts that as not held.
    const bool ctrl =
        xkb_state_mod_name_is_active(client.state, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    const bool shift = xkb_state_mod_name_is_active(client.state, XKB_MOD_NAME_SHIFT,
                                                    XKB_STATE_MODS_EFFECTIVE) > 0;
    if (sym == XKB_KEY_Insert) return shift && !ctrl ? "shift+insert" : nullptr;
    if (!ctrl || (sym != XKB_KEY_v && sym != XKB_KEY_V)) return nullptr;
    return shift ? "ctrl+shift+v" : "ctrl+v";
}

// Reads the clipboard in a text type and appends it to text.
void Paste(Client& client, const char* keys) {
    std::string type;
    // The order of kPasteTypes decides, not that of the offer. For an offer of text/plain and
    // UTF8_STRING the first wanted type finds nothing, the second sets UTF8_STRING, and
    // type.empty() then keeps text/plain out.
    for (const char* wanted : kPasteTypes) {
        for (const std::string& offered : client.selection_types) {
            if (type.empty() && offered == wanted) type = offered;
        }
    }
    if (client.selection == nullptr || type.empty()) {
        Log(client, std::string("paste ") + keys + " nothing");
        return;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    // The request hands the pipe's writing end to the clipboard's owner. It is only queued here,
    // and the loop in Serve does not run while this function waits, so it must be flushed now.
    wl_data_offer_receive(client.selection, type.c_str(), ends[1]);
    wl_display_flush(client.display);
    // Our copy must go before reading: read reports the end (0) once no writing end is open, and
    // with this one open that would not come.
    close(ends[1]);
    std::string bytes;
    char buffer[4096];
    for (;;) {
        pollfd readable{ends[0], POLLIN, 0};
        // The wait applies to each piece, not to the whole paste. A timeout, an error or the end
        // of the data leaves the loop alike, and what has arrived until then is still recorded.
        if (poll(&readable, 1, kPasteWaitMs) <= 0) break;
        const ssize_t count = read(ends[0], buffer, sizeof buffer);
        if (count <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    close(ends[0]);
    Log(client, std::string("paste ") + keys + " " + type);
    if (!bytes.empty() && write(client.text_fd, bytes.data(), bytes.size()) < 0) {
        std::perror("text");
    }
}

// Records a key press as a paste or as text. A paste keystroke returns early, since its own text
// would otherwise be recorded: Ctrl+V decodes to the control character 0x16.
void OnKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
           std::uint32_t pressed) {
    auto& client = *static_cast<Client*>(data);
    if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED || client.state == nullptr) return;
    // The compositor sends evdev key codes, and XKB's are 8 higher: the V key is 47 there and 55
    // here.
    if (const char* keys = PasteKeys(client, key + 8)) {
        Paste(client, keys);
        return;
    }
    char text[64];
    const int length = xkb_state_key_get_utf8(client.state, key + 8, text, sizeof text);
    if (length > 0 && write(client.text_fd, text, static_cast<std::size_t>(length)) < 0) {
        std::perror("text");
    }
}

void OnModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                 std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto& client = *static_cast<Client*>(data);
    if (client.state != nullptr) {
        // The compositor keeps track of the modifiers and sends the whole set, so OnKey does not
        // feed key presses into the state. The group goes in as the locked layout, with the
        // depressed and latched layouts left at 0.
        xkb_state_update_mask(client.state, depressed, latched, locked, 0, 0, group);
    }
}

// At the seat versions bound here repeating is the client's task, and this one does none: a key
// held down is recorded once. The empty function is still needed, as libwayland aborts on an event
// whose listener entry is null.
void OnRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener{OnKeymap, OnEnter,     OnLeave,
                                             OnKey,    OnModifiers, OnRepeatInfo};

// Comes again when the seat's devices change. A keyboard that goes is released and nulled, so that
// one that returns is fetched afresh with its listener; the keymap and state outlast it.
void OnCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto& client = *static_cast<Client*>(data);
    const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (has_keyboard && client.keyboard == nullptr) {
        client.keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(client.keyboard, &kKeyboardListener, &client);
    } else if (!has_keyboard && client.keyboard != nullptr) {
        wl_keyboard_release(client.keyboard);
        client.keyboard = nullptr;
    }
}

void OnSeatName(void*, wl_seat*, const char*) {}

void OnOfferType(void* data, wl_data_offer*, const char* type) {
    static_cast<Client*>(data)->pending_types.emplace_back(type);
}
void OnSourceActions(void*, wl_data_offer*, std::uint32_t) {}
void OnAction(void*, wl_data_offer*, std::uint32_t) {}

const wl_data_offer_listener kOfferListener{OnOfferType, OnSourceActions, OnAction};

void OnDataOffer(void* data, wl_data_device*, wl_data_offer* offer) {
    auto& client = *static_cast<Client*>(data);
    client.pending_types.clear();
    wl_data_offer_add_listener(offer, &kOfferListener, &client);
}
void OnDragEnter(void*, wl_data_device*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
                 wl_data_offer*) {}
void OnDragLeave(void*, wl_data_device*) {}
void OnMotion(void*, wl_data_device*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void OnDrop(void*, wl_data_device*) {}

// Makes the offer introduced last the clipboard, or empties it on null. The former offer is
// destroyed here. The types are copied because the next OnDataOffer, which a drag can also cause,
// clears pending_types.
void OnSelection(void* data, wl_data_device*, wl_data_offer* offer) {
    auto& client = *static_cast<Client*>(data);
    if (client.selection != nullptr && client.selection != offer) {
        wl_data_offer_destroy(client.selection);
    }
    client.selection = offer;
    client.selection_types = offer != nullptr ? client.pending_types : std::vector<std::string>{};
}

const wl_data_device_listener kDataDeviceListener{OnDataOffer, OnDragEnter, OnDragLeave,
                                                  OnMotion,    OnDrop,      OnSelection};

const wl_seat_listener kSeatListener{OnCapabilities, OnSeatName};

void OnPing(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}

const xdg_wm_base_listener kWmBaseListener{OnPing};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& client = *static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        client.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        client.wm_base =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(client.wm_base, &kWmBaseListener, &client);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && client.seat == nullptr) {
        // A client may not bind a higher version than is announced, and the cap keeps to events
        // the listeners above have entries for: an announced 9 binds 5, an announced 3 binds 3.
        client.seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(client.seat, &kSeatListener, &client);
    } else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0) {
        client.data_manager = static_cast<wl_data_device_manager*>(
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, 3));
    }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

// A white buffer of width x height in shared memory; nullptr on failure.
wl_buffer* WhiteBuffer(wl_shm* shm, int width, int height) {
    // XRGB8888 takes 4 bytes a pixel: 320 x 200 gives a stride of 1280 and a size of 256000 bytes.
    const int stride = width * 4;
    const int size = stride * height;
    const int fd = memfd_create("zelta-wayland-client", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels =
        mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // All bytes 0xFF is white; the X byte is not looked at. The pixels stay in the memory file
    // after munmap.
    std::memset(pixels, 0xFF, static_cast<std::size_t>(size));
    munmap(pixels, static_cast<std::size_t>(size));
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive on the compositor's side, so pool and descriptor
    // can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// Acknowledges the configure before the commit that answers it. The first one makes the buffer and
// so shows the window, since xdg-shell forbids attaching one earlier; later ones commit the same
// buffer again.
void OnSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto& client = *static_cast<Client*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (client.buffer == nullptr) client.buffer = WhiteBuffer(client.shm, 320, 200);
    wl_surface_attach(client.surface, client.buffer, 0, 0);
    wl_surface_commit(client.surface);
}

const xdg_surface_listener kSurfaceListener{OnSurfaceConfigure};

// The proposed size is not used, so the window's buffer stays 320 x 200; a request to close is
// ignored too, and Serve decides when the client ends.
void OnToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void OnToplevelClose(void*, xdg_toplevel*) {}
void OnToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void OnToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener kToplevelListener{OnToplevelConfigure, OnToplevelClose,
                                              OnToplevelBounds, OnToplevelCapabilities};

bool ParseOptions(int argc, char** argv, Options& options) {
    // Options come in pairs of name and value, so a well-formed argc is odd. For "--report" alone
    // argc is 2: the loop does not run and the parity test below refuses it.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--report") {
            options.report = argv[i + 1];
        } else if (name == "--app-id") {
            options.app_id = argv[i + 1];
        } else if (name == "--title") {
            options.title = argv[i + 1];
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && !options.report.empty();
}

bool ShowWindow(Client& client) {
    wl_registry* registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(registry, &kRegistryListener, &client);
    wl_display_roundtrip(client.display);
    if (client.compositor == nullptr || client.shm == nullptr || client.wm_base == nullptr) {
        std::fprintf(stderr,
                     "zelta-wayland-client: the compositor lacks wl_compositor, wl_shm "
                     "or xdg_wm_base\n");
        return false;
    }
    // The clipboard is optional: without it selection stays null and a paste records "nothing".
    if (client.data_manager != nullptr && client.seat != nullptr) {
        client.data_device =
            wl_data_device_manager_get_data_device(client.data_manager, client.seat);
        wl_data_device_add_listener(client.data_device, &kDataDeviceListener, &client);
    }
    client.surface = wl_compositor_create_surface(client.compositor);
    client.shell_surface = xdg_wm_base_get_xdg_surface(client.wm_base, client.surface);
    xdg_surface_add_listener(client.shell_surface, &kSurfaceListener, &client);
    client.toplevel = xdg_surface_get_toplevel(client.shell_surface);
    xdg_toplevel_add_listener(client.toplevel, &kToplevelListener, &client);
    xdg_toplevel_set_app_id(client.toplevel, client.options.app_id.c_str());
    xdg_toplevel_set_title(client.toplevel, client.options.title.c_str());
    // This commit carries no buffer; it asks for the first configure, and OnSurfaceConfigure
    // attaches the pixels.
    wl_surface_commit(client.surface);
    return true;
}

// Serves the compositor until a signal (true) or its end (false).
bool Serve(Client& client) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Blocked, the signals no longer end the process by default but wait to be read from
    // signal_fd, so one poll covers them and the compositor.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signal_fd = signalfd(-1, &signals, SFD_CLOEXEC);
    for (;;) {
        // Fails while events are still queued; they are dispatched first, or poll would wait with
        // old events unserved. Once it succeeds, read_events or cancel_read must follow, hence the
        // cancels on the ways out.
        while (wl_display_prepare_read(client.display) != 0) {
            if (wl_display_dispatch_pending(client.display) < 0) return false;
        }
        if (wl_display_flush(client.display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(client.display);
            return false;
        }
        pollfd fds[2] = {{wl_display_get_fd(client.display), POLLIN, 0}, {signal_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(client.display);
            if (errno == EINTR) continue;
            return false;
        }
        // Looked at before the display, so a signal that comes together with the compositor's end
        // still counts as a regular exit.
        if (fds[1].revents != 0) {
            wl_display_cancel_read(client.display);
            return true;
        }
        if (wl_display_read_events(client.display) < 0) return false;
        if (wl_display_dispatch_pending(client.display) < 0) return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Client client;
    if (!ParseOptions(argc, argv, client.options)) {
        std::fprintf(stderr,
                     "usage: zelta-wayland-client --report DIR [--app-id ID] [--title T]\n");
        return 2;
    }
    client.text_fd = open((client.options.report + "/text").c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    client.display = wl_display_connect(nullptr);
    if (client.text_fd < 0 || client.display == nullptr) {
        std::perror("zelta-wayland-client");
        return 1;
    }
    if (!ShowWindow(client)) return 1;
    const bool signalled = Serve(client);
    xkb_state_unref(client.state);
    xkb_keymap_unref(client.keymap);
    xkb_context_unref(client.context);
    wl_display_disconnect(client.display);
    return signalled ? 0 : 1;
}
