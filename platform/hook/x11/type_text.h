// Types a text into the focused X window through XTest, with the X11
// backend's typist (typist.h), on a connection of its own to DISPLAY: no
// grab, no hook. Characters the layout lacks go on spare key codes, which
// are freed again before it returns.
#pragma once

#include <span>

#include "platform/hook/typing.h"

namespace zelta::hook {

// Failed when DISPLAY cannot be opened or the server lacks XTest.
TypingReport TypeTextOnX11(std::span<const char32_t> text);

}  // namespace zelta::hook
