// The compositor's virtual keyboard and its clipboard as the evdev backend's
// CompositorTypists: the Wayland typist
// (platform/hook/wayland/virtual_keyboard_typist.h) and the clipboard paster
// (platform/hook/wayland/clipboard_paste.h) on WAYLAND_DISPLAY, when the
// library is built with them.
//
// Thread safety: none; the typist belongs to the thread that made it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/hook/evdev/compositor_typist.h"

namespace zelta::hook::evdev {

// Connects to the compositor on display (empty: WAYLAND_DISPLAY), waiting up
// to timeout for it. Never nullptr: a typist that cannot type says why in
// error() (no compositor, no virtual keyboards there, not built in).
std::unique_ptr<CompositorTypist> ConnectCompositor(
    const std::string& display = {},
    std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// Strikes the paste keystroke on the keyboard the text's other keys go to;
// true when it went out.
using PasteStroke = std::function<bool(PasteKeys)>;

// The clipboard path: Type() pastes the text with the keystroke keys, struck
// by strike, and puts the user's clipboard back (kNotSent, ready() still
// true, when it could not be saved, the keystroke did not go out or no
// program asked for the text; error() says why). fd() and Dispatch() serve
// the clipboard put back: poll them while the path lives.
class ClipboardTypist : public CompositorTypist {
  public:
    // Leaves the clipboard put back to a child process that serves it until
    // another program sets the clipboard or the compositor goes (as
    // clipboard tools do), for a program that ends now; this path is
    // unusable afterwards. Nothing happens when there is nothing to serve.
    // REQUIRES: the calling process runs one thread.
    virtual void ServeInBackground() = 0;
};

// Connects to the compositor's clipboard on display (empty: WAYLAND_DISPLAY).
// Never nullptr: a path that cannot paste says why in error().
std::unique_ptr<ClipboardTypist> ConnectClipboard(PasteKeys keys, PasteStroke strike,
                                                  const std::string& display = {});

}  // namespace zelta::hook::evdev
