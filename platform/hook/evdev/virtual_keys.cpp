/*
 * Passes key events on only where they fit the keys held down, and counts each one sent.
 */
#include "platform/hook/evdev/virtual_keys.h"

namespace zelta::hook::evdev {

void VirtualKeys::Press(std::uint16_t code) {
    if (code >= KEY_CNT || down_.test(code)) return;
    down_.set(code);
    keyboard_.Key(code, 1);
    ++sent_;
    // Only the press toggles: from off, press and release leave Caps Lock on. A repeat changes
    // nothing.
    if (code == KEY_CAPSLOCK) SetCapsLock(!caps_lock_on());
}

void VirtualKeys::Release(std::uint16_t code) {
    if (code >= KEY_CNT || !down_.test(code)) return;
    down_.reset(code);
    keyboard_.Key(code, 0);
    ++sent_;
}

void VirtualKeys::Repeat(std::uint16_t code) {
    if (code >= KEY_CNT) return;
    if (!down_.test(code)) {
        Press(code);
        return;
    }
    keyboard_.Key(code, 2);
    ++sent_;
}

void VirtualKeys::ReleaseAll() {
    for (std::uint16_t code = 0; code < KEY_CNT; ++code) Release(code);
}

}  // namespace zelta::hook::evdev
