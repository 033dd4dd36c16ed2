// Types a text into the focused window the ways the evdev backend types, with
// devices and connections of its own: no keyboard is grabbed, no hook runs
// (zelta-cli type --keyboard wayland|evdev).
#pragma once

#include <span>

#include "platform/hook/typing.h"

namespace zelta::hook::evdev {

// The whole text through the compositor's virtual keyboard (WAYLAND_DISPLAY).
// Where the compositor offers none, says so and types as TypeTextOnUinput,
// with Ctrl+Shift+U for what the layout lacks unless MIRLA_UNICODE_INPUT
// chooses another entry. A compositor lost while typing fails the report:
// the text may be cut, and nothing is typed again.
TypingReport TypeTextThroughCompositor(std::span<const char32_t> text);

// The keys of the desktop's layout (desktop_layout.h) on a uinput keyboard of
// its own
// (/dev/uinput); what the layout lacks through the entry MIRLA_UNICODE_INPUT
// chooses, the compositor's virtual keyboard among them (text_typer.h). In a
// graphical session it first waits, up to a second, until a reader (the
// compositor) opened the new keyboard, so that no key goes to nobody. Fails
// when /dev/uinput cannot be opened or no layout compiles.
TypingReport TypeTextOnUinput(std::span<const char32_t> text);

}  // namespace zelta::hook::evdev
