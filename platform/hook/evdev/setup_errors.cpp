/*
 * Turns failures of setting up the virtual keyboard or reading the real ones into texts with a
 * remedy where one is known. The functions only build strings from their arguments and leave errno
 * alone as an input, so the caller has to save the error value at the point of failure.
 */
#include "platform/hook/evdev/setup_errors.h"

#include <cerrno>
#include <cstring>

namespace zelta::hook::evdev {

const char* const kKeyboardsBusyText =
    "every keyboard is grabbed by another program (another keyboard remapper?): quit it or make "
    "it let go of the keyboards; while it runs, Mirla takes them as soon as they are free";

std::string UinputErrorText(const std::string& uinput_path, int error) {
    switch (error) {
        // All three mean that no driver answers behind the path, so they share one remedy.
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return "cannot open " + uinput_path +
                   ": the uinput kernel module is not loaded; run \"sudo modprobe uinput\" "
                   "(man zelta, WAYLAND AND THE CONSOLE, says how to load it at every boot)";
        case EACCES:
        case EPERM:
            return "no permission to open " + uinput_path +
                   ": the udev rule 70-mirla.rules (installed by the package) gives it to the "
                   "group uinput; run \"sudo modprobe uinput\", add yourself to that group "
                   "(\"sudo usermod -aG input,uinput $USER\") and log in again (man zelta, "
                   "WAYLAND AND THE CONSOLE)";
        default:
            return "cannot create the virtual keyboard on " + uinput_path + ": " +
                   std::strerror(error);
    }
}

std::string InputErrorText(const std::string& input_dir, std::size_t denied, std::size_t listed) {
    // Denied nodes are reported first, even when others could be opened: with 12 listed and 1
    // denied, the keyboard may well be the denied one.
    if (denied > 0) {
        return "no permission to read the keyboards in " + input_dir +
               ": add yourself to the group input (\"sudo usermod -aG input,uinput $USER\") "
               "and log in again; members of that group can read every keystroke, like a "
               "keylogger (man zelta, WAYLAND AND THE CONSOLE)";
    }
    if (listed == 0) return "no input devices in " + input_dir;
    return "no keyboard found in " + input_dir;
}

}  // namespace zelta::hook::evdev
