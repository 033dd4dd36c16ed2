/*
 * Types text and paste keystrokes through a virtual keyboard whose keymap it sends itself.
 * Connecting finds the seat, the virtual keyboard manager and the user's keymap; Type then has a
 * KeymapPlanner split the text into batches, uploads a keymap for each, strikes its keys, and at
 * the end uploads the user's keymap again. Keymaps that the seat announces are taken over only
 * while typing is false, since during a run they can be our own. Failures of a wait go through
 * Lose, which leaves the state kLost, and the methods that type refuse to work in any state but
 * kReady.
 */
#include "platform/hook/wayland/virtual_keyboard_typist.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <virtual-keyboard-v1-client-protocol.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <unordered_set>

#include "platform/hook/wayland/display_wait.h"
#include "platform/hook/wayland/keymap_plan.h"

namespace zelta::hook::wayland {
namespace {

using Clock = WaitClock;

// Versions whose events the listeners below handle.
constexpr std::uint32_t kSeatVersion = 5;

struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct ContextDeleter {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;

// Cut to 32 bits, so it wraps after about 49.7 days, as the protocol's timestamps do; only
// differences between them mean anything.
std::uint32_t NowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// A sealed memory file holding text and its terminating NUL; -1 on failure.
int KeymapFile(const std::string& text) {
    // Without MFD_ALLOW_SEALING the file would start out sealed against further seals, and the
    // ones added below would fail.
    const int fd = memfd_create("zelta-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    const char* data = text.c_str();
    // One more than the text for the NUL: "abc" is written as 4 bytes, the same size that Upload
    // announces.
    std::size_t left = text.size() + 1;
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure too, or the loop might never end.
        if (written <= 0) {
            close(fd);
            return -1;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // Added after the last write, because F_SEAL_WRITE forbids any further one. With the size
    // sealed, a reader's mapping cannot lose pages under it.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

}  // namespace

// Owns the display, its proxies and the compiled keymap. Its address is the data pointer of every
// listener, so it must not move. user_text, user_keymap and planner belong together: whoever
// replaces the keymap replaces the text and resets the planner.
struct VirtualKeyboardTypist::Connection {
    explicit Connection(TypistOptions chosen) : options(std::move(chosen)) {}
    ~Connection();

    void Connect();
    void FindGlobals();
    // The keymap to build on: the seat's, else xkbcommon's default.
    void TakeDefaultKeymap();
    TypeResult Type(std::span<const char32_t> text);
    TypeResult TypeBatch(const Batch& batch);
    // Tells whether the user's own keys cannot produce some character of text, at whatever level.
    bool Lacks(std::span<const char32_t> text);
    TypeResult StrikePaste(PasteKeystroke keystroke);
    // The key code with keysym at the first level of the first layout; 0
    // when there is none.
    xkb_keycode_t FindKey(xkb_keysym_t keysym) const;
    xkb_mod_mask_t ModifierMask(const char* name) const;
    // Sends text as the virtual keyboard's keymap and waits until the
    // compositor took it.
    TypeResult Upload(std::string text);
    // Queues a press and a release; the caller flushes or makes a round trip.
    void Strike(xkb_keycode_t code);

    Clock::time_point Deadline() const { return Clock::now() + options.timeout; }
    // Records why the connection is unusable; returns the result to report.
    TypeResult Lose(Wait wait, const char* during);

    static void HandleGlobal(void* data, wl_registry* registry, std::uint32_t name,
                             const char* interface, std::uint32_t version) {
        static_cast<Connection*>(data)->OnGlobal(registry, name, interface, version);
    }
    static void HandleGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static void HandleCapabilities(void* data, wl_seat*, std::uint32_t capabilities) {
        static_cast<Connection*>(data)->OnCapabilities(capabilities);
    }
    static void HandleSeatName(void*, wl_seat*, const char*) {}
    static void HandleKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd,
                             std::uint32_t size) {
        static_cast<Connection*>(data)->OnKeymap(format, fd, size);
    }
    static void HandleEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void HandleLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
    static void HandleKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t) {}
    static void HandleModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                                std::uint32_t, std::uint32_t) {}
    static void HandleRepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
    static const wl_registry_listener kRegistryListener;
    static const wl_seat_listener kSeatListener;
    static const wl_keyboard_listener kKeyboardListener;

    void OnGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                  std::uint32_t version);
    void OnCapabilities(std::uint32_t capabilities);
    void OnKeymap(std::uint32_t format, int fd, std::uint32_t size);

    TypistOptions options;
    // Stays so when ConnectDisplay fails, which then only fills in error.
    TypistState state = TypistState::kNoCompositor;
    std::string error;
    // Null when xkbcommon cannot make one; no keymap is then compiled, and FindGlobals ends with
    // kLost.
    std::unique_ptr<xkb_context, ContextDeleter> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    // The version bound, not the one offered; it decides how the keyboard is given up.
    std::uint32_t seat_version = 0;
    wl_keyboard* keyboard = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* virtual_keyboard = nullptr;
    // The user's keymap: the text as the compositor sent it, and compiled.
    std::string user_text;
    KeymapPtr user_keymap;
    std::optional<KeymapPlanner> planner;  // for user_keymap, made when first needed
    // From the first upload of a run until the user's keymap is back: the
    // keymaps sent to us meanwhile are our own.
    bool typing = false;
};

const wl_registry_listener VirtualKeyboardTypist::Connection::kRegistryListener{HandleGlobal,
                                                                                HandleGlobalRemove};
const wl_seat_listener VirtualKeyboardTypist::Connection::kSeatListener{HandleCapabilities,
                                                                        HandleSeatName};
// Six slots are all that a wl_keyboard has up to kSeatVersion; repeat_info came with version 4.
// Raising that version means checking these lists for new events.
const wl_keyboard_listener VirtualKeyboardTypist::Connection::kKeyboardListener{
    HandleKeymap, HandleEnter, HandleLeave, HandleKey, HandleModifiers, HandleRepeatInfo};

VirtualKeyboardTypist::Connection::~Connection() {
    if (virtual_keyboard != nullptr) zwp_virtual_keyboard_v1_destroy(virtual_keyboard);
    if (manager != nullptr) zwp_virtual_keyboard_manager_v1_destroy(manager);
    if (keyboard != nullptr) wl_keyboard_destroy(keyboard);
    if (seat != nullptr) wl_seat_destroy(seat);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) {
        // The destroy requests above are only queued, so they are sent before the disconnect drops
        // them. A connection that is not ready is not waited for again.
        if (state == TypistState::kReady) Flush(display, Deadline());
        wl_display_disconnect(display);
    }
}

void VirtualKeyboardTypist::Connection::Connect() {
    display = ConnectDisplay(options.display, error);
    if (display != nullptr) FindGlobals();
}

// Each round trip delivers what the one before it asked for: OnGlobal binds the seat in the first,
// OnCapabilities gets the keyboard in the second, OnKeymap compiles the keymap in the third. Fewer
// rounds would fall back to the default keymap although the seat has one.
void VirtualKeyboardTypist::Connection::FindGlobals() {
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    // The globals; then the seat's capabilities; then the keyboard's keymap.
    for (int round = 0; round < 3; ++round) {
        if (const Wait wait = RoundTrip(display, Deadline()); wait != Wait::kDone) {
            Lose(wait, "reading its globals");
            return;
        }
    }
    if (manager == nullptr) {
        state = TypistState::kNoVirtualKeyboard;
        error = "the compositor offers no virtual keyboards (zwp_virtual_keyboard_manager_v1)";
        return;
    }
    if (seat == nullptr) {
        state = TypistState::kNoSeat;
        error = "the compositor offers no seat";
        return;
    }
    // The seat has no keyboard, or the keymap it sent was not usable.
    if (!user_keymap) TakeDefaultKeymap();
    if (!user_keymap) {
        state = TypistState::kLost;
        error = "xkbcommon cannot compile a default keymap";
        return;
    }
    state = TypistState::kReady;
    error.clear();
}

// Null names make xkbcommon choose its own defaults. The compiled keymap is written back as text
// because Upload needs text to put it back after a run.
void VirtualKeyboardTypist::Connection::TakeDefaultKeymap() {
    if (!context) return;
    user_keymap.reset(
        xkb_keymap_new_from_names(context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!user_keymap) return;
    // xkbcommon returns a string from malloc, so free releases it, not delete.
    std::unique_ptr<char, decltype(&std::free)> text(
        xkb_keymap_get_as_string(user_keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1), &std::free);
    user_text = text ? text.get() : "";
    planner.reset();
}

// Takes the first seat and the first manager; later ones are ignored. The seat is bound at the
// lower of the offered version and kSeatVersion, so that no event comes for which the listener has
// no slot.
void VirtualKeyboardTypist::Connection::OnGlobal(wl_registry* from, std::uint32_t name,
                                                 const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat == nullptr) {
        seat_version = std::min(version, kSeatVersion);
        seat =
            static_cast<wl_seat*>(wl_registry_bind(from, name, &wl_seat_interface, seat_version));
        wl_seat_add_listener(seat, &kSeatListener, this);
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 &&
               manager == nullptr) {
        manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(from, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

// Comes again whenever the seat gains or loses a kind of device, so the keyboard can go and return
// while we are connected. The user's keymap outlives the keyboard and stays in use until another
// one compiles.
void VirtualKeyboardTypist::Connection::OnCapabilities(std::uint32_t capabilities) {
    const bool has_keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (has_keyboard && keyboard == nullptr) {
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &kKeyboardListener, this);
    } else if (!has_keyboard && keyboard != nullptr) {
        // release tells the compositor to drop its side as well; on older seats that request does
        // not exist, and destroy frees only our proxy.
        if (seat_version >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
            wl_keyboard_release(keyboard);
        } else {
            wl_keyboard_destroy(keyboard);
        }
        keyboard = nullptr;
    }
}

// Owns fd, which is closed on each path; a missed close would leak a descriptor with every keymap
// the seat sends.
void VirtualKeyboardTypist::Connection::OnKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    // While typing, the seat may send back the keymaps we uploaded. Taking one over would make its
    // added keys part of the user's keymap.
    if (typing || format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || !context) {
        close(fd);
        return;
    }
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid without the descriptor.
    close(fd);
    if (data == MAP_FAILED) return;
    // Ends at the first NUL but never reads past size: 4 bytes holding "abc" and a NUL give 3
    // characters, 4 bytes without a NUL give 4.
    std::string text(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
    munmap(data, size);
    // The seat sends it again each time the user's keyboard is the seat's.
    if (text == user_text) return;
    KeymapPtr keymap(xkb_keymap_new_from_string(
        context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) return;  // keeps the last one that compiled
    user_text = std::move(text);
    user_keymap = std::move(keymap);
    // The planner's key codes and spare keys come from the old keymap; Type makes a new one when
    // it next needs it.
    planner.reset();
}

// Returns kTyped only when every batch and the return to the user's keymap went through. After a
// failure in the middle, the batches before it have already been typed.
TypeResult VirtualKeyboardTypist::Connection::Type(std::span<const char32_t> text) {
    if (state != TypistState::kReady) return TypeResult::kUnavailable;
    // Read first, so that a keymap the user switched to since the last call is the one planned
    // with and put back.
    if (const Wait wait = ReadNow(display, Deadline()); wait != Wait::kDone) {
        return Lose(wait, "reading its events");
    }
    if (!planner) planner.emplace(user_keymap.get());
    const std::vector<Batch> batches = planner->Plan(text);
    // Nothing in text can be typed, which counts as success; no virtual keyboard is made and no
    // keymap sent.
    if (batches.empty()) return TypeResult::kTyped;
    // Made at the first use and kept for later calls.
    if (virtual_keyboard == nullptr) {
        virtual_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    }
    // Set before the first upload, whose round trip may already bring our keymap back to OnKeymap.
    typing = true;
    for (const Batch& batch : batches) {
        if (const TypeResult result = TypeBatch(batch); result != TypeResult::kTyped) {
            // typing needs no reset here: whatever fails in TypeBatch has cleared it through Lose
            // or Upload.
            return result;
        }
    }
    // typing is cleared only after this round trip, so that keymaps sent back during it are still
    // ignored. It also waits until the compositor has handled the last keys.
    const TypeResult restored = Upload(user_text);
    typing = false;
    return restored;
}

// The keymap goes first, and Upload waits for it, so a refused keymap is noticed before any key is
// struck under it.
TypeResult VirtualKeyboardTypist::Connection::TypeBatch(const Batch& batch) {
    if (const TypeResult result = Upload(planner->KeymapText(batch));
        result != TypeResult::kTyped) {
        return result;
    }
    // No modifier pressed, latched or locked, and the first layout: the planner chose its key
    // codes for exactly that.
    zwp_virtual_keyboard_v1_modifiers(virtual_keyboard, 0, 0, 0, 0);
    for (xkb_keycode_t code : batch.strokes) {
        Strike(code);
        // Flushed per key: libwayland ends the connection when its buffer is
        // full and the socket takes no more.
        if (const Wait wait = Flush(display, Deadline()); wait != Wait::kDone) {
            return Lose(wait, "typing");
        }
    }
    return TypeResult::kTyped;
}

// Asks more loosely than the planner does. On a US layout "A" sits at the Shift level, so it is
// not lacking here, although Plan looks only at the first level and puts it on a spare key.
// Answers false when the typist is not ready or the read fails, leaving state and error as they
// are.
bool VirtualKeyboardTypist::Connection::Lacks(std::span<const char32_t> text) {
    if (state != TypistState::kReady) return false;
    if (ReadNow(display, Deadline()) != Wait::kDone) return false;
    // Any level of the first layout: what the user's keys type with Shift
    // and AltGr counts as theirs.
    std::unordered_set<xkb_keysym_t> keysyms;
    xkb_keymap* keymap = user_keymap.get();
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        for (xkb_level_index_t level = 0; level < xkb_keymap_num_levels_for_key(keymap, code, 0);
             ++level) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
            // The count is kept from going below 0, which would make the end of the range lie
            // before its start. A key without symbols adds nothing.
            keysyms.insert(syms, syms + std::max(count, 0));
        }
    }
    return std::any_of(text.begin(), text.end(), [&keysyms](char32_t c) {
        const xkb_keysym_t keysym = KeysymOf(c);
        // Characters that type nothing are not lacking, and an empty text lacks nothing.
        return keysym != XKB_KEY_NoSymbol && !keysyms.contains(keysym);
    });
}

// Goes up from the lowest key code, so the first of several matching keys wins. A key that gives
// more than one keysym at that level is passed over, as it would type more than the one wanted.
xkb_keycode_t VirtualKeyboardTypist::Connection::FindKey(xkb_keysym_t keysym) const {
    xkb_keymap* keymap = user_keymap.get();
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
         code <= xkb_keymap_max_keycode(keymap); ++code) {
        const xkb_keysym_t* syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms) == 1 && syms[0] == keysym) {
            return code;
        }
    }
    return 0;
}

xkb_mod_mask_t VirtualKeyboardTypist::Connection::ModifierMask(const char* name) const {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(user_keymap.get(), name);
    // A modifier at index 2 gives 1 << 2, so 4. One the keymap does not have gives 0 and adds
    // nothing to a mask.
    return index == XKB_MOD_INVALID ? 0 : xkb_mod_mask_t{1} << index;
}

// Works under the user's keymap, unlike Type, because programs recognise a shortcut by its key and
// modifiers together. The user's text is uploaded each time, since a new virtual keyboard has no
// keymap yet.
TypeResult VirtualKeyboardTypist::Connection::StrikePaste(PasteKeystroke keystroke) {
    if (state != TypistState::kReady) return TypeResult::kUnavailable;
    if (const Wait wait = ReadNow(display, Deadline()); wait != Wait::kDone) {
        return Lose(wait, "reading its events");
    }
    // The evdev codes of V and Insert plus the offset of 8, so 55 and 118. They serve layouts
    // without the keysym at the first level, such as a Cyrillic one, where the key in V's place is
    // struck.
    constexpr xkb_keycode_t kUsV = 47 + 8;
    constexpr xkb_keycode_t kUsInsert = 110 + 8;
    const bool insert = keystroke == PasteKeystroke::kShiftInsert;
    xkb_keycode_t code = FindKey(insert ? XKB_KEY_Insert : XKB_KEY_v);
    if (code == 0) code = insert ? kUsInsert : kUsV;
    // Shift for kShiftInsert, Ctrl for the others, and Shift added to it for kCtrlShiftV: with
    // Shift at 1 and Ctrl at 4, that one holds 5.
    xkb_mod_mask_t held = ModifierMask(XKB_MOD_NAME_SHIFT);
    if (keystroke != PasteKeystroke::kShiftInsert) held = ModifierMask(XKB_MOD_NAME_CTRL);
    if (keystroke == PasteKeystroke::kCtrlShiftV) held |= ModifierMask(XKB_MOD_NAME_SHIFT);
    if (virtual_keyboard == nullptr) {
        virtual_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    }
    // Needed here as well: edit_keymap may change the text, and the changed one must not be taken
    // for the user's.
    typing = true;
    if (const TypeResult uploaded = Upload(user_text); uploaded != TypeResult::kTyped) {
        return uploaded;
    }
    typing = false;
    // The modifiers are announced as a state, and no Ctrl or Shift key is struck. The second call,
    // after the key, lets them go; without it they would stay held on this keyboard.
    zwp_virtual_keyboard_v1_modifiers(virtual_keyboard, held, 0, 0, 0);
    Strike(code);
    zwp_virtual_keyboard_v1_modifiers(virtual_keyboard, 0, 0, 0, 0);
    // Waits until the compositor has handled the keystroke, so kTyped does not mean merely queued.
    if (const Wait wait = RoundTrip(display, Deadline()); wait != Wait::kDone) {
        return Lose(wait, "striking the paste keys");
    }
    return TypeResult::kTyped;
}

// Expects a code of at least 8, as XKB codes are the evdev ones plus 8: 55 becomes 47. The
// subtraction is unsigned and would wrap for a smaller one.
void VirtualKeyboardTypist::Connection::Strike(xkb_keycode_t code) {
    const std::uint32_t key = code - 8;  // evdev codes
    zwp_virtual_keyboard_v1_key(virtual_keyboard, NowMilliseconds(), key,
                                WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(virtual_keyboard, NowMilliseconds(), key,
                                WL_KEYBOARD_KEY_STATE_RELEASED);
}

// Needs virtual_keyboard to exist. edit_keymap, when set, sees every keymap, the user's included,
// and the file and its announced size are made from what it returns.
TypeResult VirtualKeyboardTypist::Connection::Upload(std::string text) {
    if (options.edit_keymap) text = options.edit_keymap(std::move(text));
    const int fd = KeymapFile(text);
    if (fd < 0) {
        // The connection itself may still work, but a run without its keymap cannot go on, so the
        // typist is given up as a whole.
        state = TypistState::kLost;
        typing = false;
        error = std::string("cannot make a keymap file: ") + std::strerror(errno);
        return TypeResult::kLost;
    }
    zwp_virtual_keyboard_v1_keymap(virtual_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(text.size() + 1));
    close(fd);  // the request holds its own copy
    const Wait wait = RoundTrip(display, Deadline());
    if (wait == Wait::kDone) return TypeResult::kTyped;
    // A protocol error from the compositor ends the connection, and libwayland records it as one
    // of these codes. As the keymap is what was just sent, such an end is reported as a refusal; a
    // timeout never is.
    const int cause = wl_display_get_error(display);
    const bool refused =
        wait == Wait::kLost && (cause == EPROTO || cause == ENOMEM || cause == EINVAL);
    Lose(wait, refused ? "taking a keymap (it refused the keymap)" : "taking a keymap");
    // Only the result differs; the state is kLost either way.
    return refused ? TypeResult::kKeymapRefused : TypeResult::kLost;
}

// Clears typing along with the state, so callers can return its result at once. The proxies and
// the display are left to the destructor.
TypeResult VirtualKeyboardTypist::Connection::Lose(Wait wait, const char* during) {
    state = TypistState::kLost;
    typing = false;
    if (wait == Wait::kTimedOut) {
        error = "the compositor did not answer within " + std::to_string(options.timeout.count()) +
                " ms while " + during;
    } else {
        const int cause = wl_display_get_error(display);
        error = std::string("the connection to the compositor ended while ") + during +
                (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string());
    }
    return TypeResult::kLost;
}

VirtualKeyboardTypist::VirtualKeyboardTypist(TypistOptions options)
    : connection_(std::make_unique<Connection>(std::move(options))) {
    connection_->Connect();
}

// Defined here, where Connection is complete, as the unique_ptr needs.
VirtualKeyboardTypist::~VirtualKeyboardTypist() = default;

TypistState VirtualKeyboardTypist::state() const {
    return connection_->state;
}

const std::string& VirtualKeyboardTypist::error() const {
    return connection_->error;
}

TypeResult VirtualKeyboardTypist::Type(std::span<const char32_t> text) {
    return connection_->Type(text);
}

bool VirtualKeyboardTypist::Lacks(std::span<const char32_t> text) {
    return connection_->Lacks(text);
}

TypeResult VirtualKeyboardTypist::StrikePaste(PasteKeystroke keystroke) {
    return connection_->StrikePaste(keystroke);
}

int VirtualKeyboardTypist::fd() const {
    return connection_->display != nullptr ? wl_display_get_fd(connection_->display) : -1;
}

// Lets a caller that polls fd() take in seat and keymap events between calls to Type. True means
// that the read succeeded, not that anything changed; false means that the typist is not ready or
// has just been lost.
bool VirtualKeyboardTypist::Dispatch() {
    Connection& connection = *connection_;
    if (connection.state != TypistState::kReady) return false;
    const Wait wait = ReadNow(connection.display, connection.Deadline());
    if (wait != Wait::kDone) connection.Lose(wait, "reading its events");
    return wait == Wait::kDone;
}

}  // namespace zelta::hook::wayland
