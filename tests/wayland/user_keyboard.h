// The user's keyboard in tests on a private sway: a virtual keyboard of the
// seat with the keymap of an XKB layout, which the compositor then gives
// every client, as it would a real keyboard's.
#pragma once

#include <string>

struct wl_display;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace zelta::wayland::testing {

class UserKeyboard {
  public:
    // Connects to socket and adds the keyboard with layout's keymap; check
    // Error().
    UserKeyboard(const std::string& socket, const std::string& layout);
    ~UserKeyboard();
    UserKeyboard(const UserKeyboard&) = delete;
    UserKeyboard& operator=(const UserKeyboard&) = delete;

    // Presses and lets go of Shift, as the user touching the keyboard does:
    // the seat's keyboard is this one again, and clients get its keymap.
    // False when the compositor did not take it.
    bool Touch();
    // Empty when the keyboard is there.
    const std::string& Error() const { return error_; }

  private:
    wl_display* display_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    std::string error_;
};

}  // namespace zelta::wayland::testing
