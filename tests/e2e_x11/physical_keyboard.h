// Presses keys on the server's own keyboard device ("Xvfb keyboard") through
// XTest, so that they arrive as a physical keyboard's keys, not as XTEST
// device input like the keys Mirla types. Also answers questions about the
// server's keyboard: what is held, what another client has grabbed.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>

#include <set>
#include <string>

namespace zelta::e2e {

class PhysicalKeyboard {
  public:
    explicit PhysicalKeyboard(const std::string& display);
    ~PhysicalKeyboard();
    PhysicalKeyboard(const PhysicalKeyboard&) = delete;
    PhysicalKeyboard& operator=(const PhysicalKeyboard&) = delete;

    bool ready() const { return device_ != nullptr; }
    int device_id() const { return device_id_; }
    Display* display() const { return display_; }

    // Keys by evdev code (KEY_A is 30); X key codes are these + 8.
    void Press(unsigned evdev);
    void Release(unsigned evdev);
    void Tap(unsigned evdev);
    void ReleaseAll();

    // Whether some client holds a passive grab of this key code in this
    // modifier state on the keyboard device (probed by trying to grab it).
    bool IsGrabbed(unsigned keycode, unsigned state);
    // The key codes the core keyboard reports down, and the locked modifiers.
    std::set<unsigned> KeysDown();
    unsigned LockedModifiers();
    unsigned Modifiers();

  private:
    Display* display_ = nullptr;
    XDevice* device_ = nullptr;
    int device_id_ = 0;
    std::set<unsigned> held_;
};

}  // namespace zelta::e2e
