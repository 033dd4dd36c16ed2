// How the main window names keys and key codes.
//
// Thread safety: UseKeyboardLayout at start, before any other call; the rest
// only reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "editor/keys/keyboard_layout.h"

namespace zelta::app {

// Names the keys that type a character after that character of layout;
// nullptr names them as on a US layout.
void UseKeyboardLayout(std::unique_ptr<KeyboardLayout> layout);

// The name of scan byte scan (bit 7 for an extended key) as the keyboard
// driver gives it, cut to capacity - 1 characters; empty for no known key.
// REQUIRES: capacity >= 1.
std::string KeyName(std::uint8_t scan, int capacity);

// "", "(S)", "(C)", "(SC)", "(A)", "(SA)", "(CA)", "(SCA)" for modifier index
// 0 to 7; empty for any other.
const char* ModifierSuffix(unsigned modifier_index);

// A key code as the selector label shows it: the key's name cut to 6
// characters, a blank and the modifier suffix (at most 12 characters).
// A key code that DECODE rejects gives the empty text.
std::string KeyCodeDisplay(const char* key_code);

// Whether text is a dead-key text whose follow-up map is loaded: it begins
// with "+", its name (up to the first ",") has at least 2 characters, and
// INDEXBYMAP finds it.
bool IsLoadedDeadKey(const char* text);

}  // namespace zelta::app
