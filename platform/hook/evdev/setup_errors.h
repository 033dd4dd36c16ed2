// The texts that tell a person why the evdev backend cannot reach the
// keyboards and what to do about it.
#pragma once

#include <string>

namespace zelta::hook::evdev {

// Opening or setting up uinput_path failed with errno value error.
std::string UinputErrorText(const std::string& uinput_path, int error);

// Every keyboard is grabbed by another program; says what to do.
extern const char* const kKeyboardsBusyText;

// No keyboard of input_dir could be used: denied nodes could not be opened
// for lack of permission; listed is the number of event nodes found.
std::string InputErrorText(const std::string& input_dir, std::size_t denied, std::size_t listed);

}  // namespace zelta::hook::evdev
