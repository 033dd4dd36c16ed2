/*
 * Connects to a compositor as an ordinary Wayland client and adds a virtual keyboard to its seat.
 * The constructor binds the seat and the keyboard manager from the registry, has xkbcommon write
 * the layout's keymap, and hands that over in a memory file. A press and release of Shift then
 * checks that the compositor accepted it all. A step that fails leaves its reason in error_, and
 * the destructor releases whatever was made by then.
 */
#include "tests/wayland/user_keyboard.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <virtual-keyboard-v1-client-protocol.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace zelta::wayland::testing {
namespace {

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
    // The cast is unchecked: data has to be the very pair type that the constructor passes to
    // wl_registry_add_listener.
    auto* found = static_cast<std::pair<wl_seat*, zwp_virtual_keyboard_manager_v1*>*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && found->first == nullptr) {
        found->first =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        found->second = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
// libwayland keeps the pointer to this table instead of copying it, so it must outlive the
// registry.
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

// The keymap text of layout, as xkbcommon writes it; empty on failure.
std::string LayoutKeymap(const std::string& layout) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", layout.c_str(), "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    std::string text;
    if (keymap != nullptr) {
        char* written = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        text = written;
        std::free(written);
    }
    // Also reached when no keymap could be made: unref accepts null, and text is still empty.
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return text;
}

}  // namespace

UserKeyboard::UserKeyboard(const std::string& socket, const std::string& layout) {
    display_ = wl_display_connect(socket.c_str());
    if (display_ == nullptr) {
        error_ = "cannot connect to " + socket;
        return;
    }
    std::pair<wl_seat*, zwp_virtual_keyboard_manager_v1*> found{nullptr, nullptr};
    wl_registry* registry = wl_display_get_registry(display_);
    wl_registry_add_listener(registry, &kRegistryListener, &found);
    // The compositor announces its globals before it answers the roundtrip, so OnGlobal has filled
    // found once this returns.
    wl_display_roundtrip(display_);
    wl_registry_destroy(registry);
    seat_ = found.first;
    manager_ = found.second;
    const std::string keymap = LayoutKeymap(layout);
    if (seat_ == nullptr || manager_ == nullptr || keymap.empty()) {
        error_ = "no seat, no virtual keyboards or no keymap for " + layout;
        return;
    }
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager_, seat_);
    const int fd = memfd_create("user-keymap", MFD_CLOEXEC);
    if (fd < 0 ||
        write(fd, keymap.c_str(), keymap.size() + 1) != static_cast<ssize_t>(keymap.size() + 1)) {
        error_ = "cannot write the keymap";
        return;
    }
    // The size counts the terminating NUL, as it did in the write: a keymap of 100 characters is
    // sent as 101 bytes.
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(keymap.size() + 1));
    // Closing is fine before the request is flushed, as libwayland duplicates the descriptor when
    // it queues it.
    close(fd);
    if (!Touch()) error_ = "the compositor did not take the keyboard";
}

// The connection goes last, since the other proxies belong to it; members that were never reached
// are still null.
UserKeyboard::~UserKeyboard() {
    if (keyboard_ != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard_);
    if (manager_ != nullptr) zwp_virtual_keyboard_manager_v1_destroy(manager_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (display_ != nullptr) wl_display_disconnect(display_);
}

bool UserKeyboard::Touch() {
    if (keyboard_ == nullptr) return false;
    // Key codes here are evdev's, without the offset of 8 that XKB adds. Shift by itself types no
    // character into the focused client.
    zwp_virtual_keyboard_v1_key(keyboard_, 0, KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard_, 1, KEY_LEFTSHIFT, WL_KEYBOARD_KEY_STATE_RELEASED);
    // The roundtrip flushes the queued requests and fails if the compositor answered with a
    // protocol error or went away.
    return wl_display_roundtrip(display_) >= 0;
}

}  // namespace zelta::wayland::testing
