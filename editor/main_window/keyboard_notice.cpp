/*
 * Builds the message text from a fixed lead and the given reason, or a general sentence when the
 * reason is empty.
 */
#include "editor/main_window/keyboard_notice.h"

namespace zelta::app {

namespace {

constexpr const char* kLead = "\r\nMirla cannot translate keystrokes:\r\n\r\n";

}  // namespace

std::string KeyboardNoticeText(const std::string& reason) {
    return kLead + (reason.empty() ? "the keyboard hook could not be installed." : reason);
}

}  // namespace zelta::app
