/*
 * Creates a keyboard device through uinput, writes key events to it and reads back the lights the
 * system sets on it. Setup declares the event types, keys and lights first, since the kernel
 * accepts them only before UI_DEV_CREATE. The object owns the descriptor, which is non-blocking,
 * so reading the lights cannot stall the backend's thread.
 */
#include "platform/hook/evdev/uinput_keyboard.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zelta::hook::evdev {

namespace {

// Keyboard keys only: declaring mouse or joystick buttons would make the
// system take the device for a pointer.
bool IsKeyboardKey(int code) {
    // The button range runs from BTN_MISC (0x100) to just below KEY_OK (0x160): BTN_LEFT, 0x110,
    // is left out, KEY_OK itself is kept.
    if (code >= BTN_MISC && code < KEY_OK) return false;
    if (code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40) return false;
    return true;
}

bool Setup(int fd) {
    if (ioctl(fd, UI_SET_EVBIT, EV_KEY) < 0 || ioctl(fd, UI_SET_EVBIT, EV_SYN) < 0 ||
        ioctl(fd, UI_SET_EVBIT, EV_LED) < 0) {
        return false;
    }
    for (int code = 1; code <= KEY_MAX; ++code) {
        if (IsKeyboardKey(code) && ioctl(fd, UI_SET_KEYBIT, code) < 0) return false;
    }
    for (int led : {LED_NUML, LED_CAPSL, LED_SCROLLL, LED_COMPOSE, LED_KANA}) {
        if (ioctl(fd, UI_SET_LEDBIT, led) < 0) return false;
    }
    uinput_setup setup = {};
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 0x4D49;   // "MI"
    setup.id.product = 0x524C;  // "RL"
    setup.id.version = 1;
    // The struct was zeroed and the last byte is not written, so a name cut to fit still ends in a
    // zero.
    std::strncpy(setup.name, kVirtualKeyboardName.data(), UINPUT_MAX_NAME_SIZE - 1);
    return ioctl(fd, UI_DEV_SETUP, &setup) == 0 && ioctl(fd, UI_DEV_CREATE) == 0;
}

}  // namespace

std::unique_ptr<UinputKeyboard> UinputKeyboard::Create(const std::string& uinput_path, int* error) {
    int fd = open(uinput_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    // errno is still that of the failed ioctl and is stored before close can change it.
    if (!Setup(fd)) {
        *error = errno;
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<UinputKeyboard>(new UinputKeyboard(fd));
}

UinputKeyboard::~UinputKeyboard() {
    ioctl(fd_, UI_DEV_DESTROY);
    close(fd_);
}

void UinputKeyboard::Key(std::uint16_t code, std::int32_t value) {
    input_event out[2] = {};
    out[0].type = EV_KEY;
    out[0].code = code;
    out[0].value = value;
    out[1].type = EV_SYN;
    out[1].code = SYN_REPORT;
    // Only a write interrupted by a signal is repeated; after another error the event is dropped.
    for (;;) {
        ssize_t n = write(fd_, out, sizeof out);
        if (n >= 0 || errno != EINTR) return;
    }
}

void UinputKeyboard::ReadLeds(std::vector<RawEvent>& events) {
    input_event buffer[16];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        // An empty queue makes read fail with EAGAIN, which ends the loop.
        if (n <= 0) return;
        for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof(input_event)); ++i) {
            if (buffer[i].type == EV_LED) {
                events.push_back({buffer[i].type, buffer[i].code, buffer[i].value});
            }
        }
    }
}

}  // namespace zelta::hook::evdev
