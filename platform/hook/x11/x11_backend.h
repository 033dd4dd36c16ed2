// The X11 keyboard backend: reaches the keyboard of an X server (Xorg, Xvfb)
// as an ordinary client.
//
// It grabs, with XInput 2 passive grabs on each physical keyboard (never on
// the XTEST devices), exactly the key combinations the hook may swallow, or
// every key while capture mode is on or a dead key is pending. While a grab is
// active every keystroke of that keyboard comes to the backend, goes through
// the hook and, when the hook passes it on, is sent on through XTest. Texts are
// typed through XTest, so nothing Mirla types or passes on reaches the hook
// again. Everything X runs on the backend's own thread and connection; grabs
// die with the connection, so the keyboard is never left grabbed.
#pragma once

#include <memory>

#include "platform/hook/host.h"

namespace zelta::hook {

std::unique_ptr<Backend> CreateX11Backend();

}  // namespace zelta::hook
