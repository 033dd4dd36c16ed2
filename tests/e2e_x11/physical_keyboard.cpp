/*
 * Picks the server's own keyboard from the XInput2 device list and sends key events through it,
 * each followed by XSync so that the server has handled it before the call returns. held_ keeps
 * the evdev codes pressed and not yet released, which ReleaseAll works through. The query methods
 * ask the server instead of held_, and deal in X key codes and modifier masks.
 */
#include "tests/e2e_x11/physical_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <cstring>

namespace zelta::e2e {

PhysicalKeyboard::PhysicalKeyboard(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) return;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display_, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        // The server's XTEST keyboard has "keyboard" in its name too, so it is ruled out by name.
        // Without a match device_ stays null and ready() is false.
        if (devices[i].use == XISlaveKeyboard && std::strstr(devices[i].name, "XTEST") == nullptr &&
            std::strstr(devices[i].name, "keyboard") != nullptr) {
            device_id_ = devices[i].deviceid;
            break;
        }
    }
    XIFreeDeviceInfo(devices);
    if (device_id_ != 0) device_ = XOpenDevice(display_, static_cast<XID>(device_id_));
}

PhysicalKeyboard::~PhysicalKeyboard() {
    if (display_ == nullptr) return;
    // Must come before the closes below, since each release is sent through the device and the
    // display.
    ReleaseAll();
    if (device_ != nullptr) XCloseDevice(display_, device_);
    XCloseDisplay(display_);
}

void PhysicalKeyboard::Press(unsigned evdev) {
    // evdev code 30 is sent as key code 38.
    XTestFakeDeviceKeyEvent(display_, device_, evdev + 8, True, nullptr, 0, CurrentTime);
    XSync(display_, False);
    held_.insert(evdev);
}

void PhysicalKeyboard::Release(unsigned evdev) {
    XTestFakeDeviceKeyEvent(display_, device_, evdev + 8, False, nullptr, 0, CurrentTime);
    XSync(display_, False);
    held_.erase(evdev);
}

void PhysicalKeyboard::Tap(unsigned evdev) {
    Press(evdev);
    Release(evdev);
}

// Release erases the code from held_, so the loop takes the first one anew each time instead of
// iterating over a changing set.
void PhysicalKeyboard::ReleaseAll() {
    while (!held_.empty()) Release(*held_.begin());
}

bool PhysicalKeyboard::IsGrabbed(unsigned keycode, unsigned state) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XIEventMask mask{device_id_, sizeof bits, bits};
    XIGrabModifiers mods{static_cast<int>(state), 0};
    int failed =
        XIGrabKeycode(display_, device_id_, static_cast<int>(keycode), DefaultRootWindow(display_),
                      XIGrabModeAsync, XIGrabModeAsync, False, &mask, 1, &mods);
    // The result counts the modifier states that could not be grabbed. Zero means the probe now
    // holds the grab itself and must give it back, or it would swallow that key.
    if (failed == 0) {
        XIUngrabKeycode(display_, device_id_, static_cast<int>(keycode),
                        DefaultRootWindow(display_), 1, &mods);
        XSync(display_, False);
    }
    return failed > 0;
}

std::set<unsigned> PhysicalKeyboard::KeysDown() {
    char keys[32];
    XQueryKeymap(display_, keys);
    std::set<unsigned> down;
    for (unsigned code = 0; code < 256; ++code) {
        // One bit for each key code, eight to a byte: code 38 is bit 6 of byte 4.
        if ((keys[code >> 3] >> (code & 7)) & 1) down.insert(code);
    }
    return down;
}

unsigned PhysicalKeyboard::LockedModifiers() {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    return state.locked_mods;
}

unsigned PhysicalKeyboard::Modifiers() {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    // Locked modifiers such as Caps Lock are left out; LockedModifiers reports those.
    return state.base_mods | state.latched_mods;
}

}  // namespace zelta::e2e
