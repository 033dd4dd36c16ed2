/*
 * Builds the notice that keystrokes cannot be translated, shortened at a space to at most 254
 * bytes.
 */
#include "editor/app/keyboard_notice.h"

namespace zelta::app {

namespace {

constexpr std::size_t kMessageLimit = 254;
constexpr const char* kLead = "\r\nMirla cannot translate keystrokes:\r\n\r\n";

}  // namespace

std::string KeyboardNoticeText(const std::string& reason) {
    std::string text =
        kLead + (reason.empty() ? "the keyboard hook could not be installed." : reason);
    if (text.size() <= kMessageLimit) return text;
    // The lead has spaces, so one is always found; at most 250 bytes plus the four of the ending
    // make 254.
    std::size_t cut = text.rfind(' ', kMessageLimit - 4);
    return text.substr(0, cut) + " ...";
}

}  // namespace zelta::app
