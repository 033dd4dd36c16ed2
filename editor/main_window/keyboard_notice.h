// What the editor tells the user when the hook cannot reach the keyboard.
#pragma once

#include <string>

namespace zelta::app {

inline constexpr const char* kKeyboardNoticeCaption = "Keyboard not reachable";
inline constexpr const char* kKeyboardNoticeButton = " I see ";
// When the desktop does not tell which application has the focus.
inline constexpr const char* kFocusNoticeCaption = "Application rules";

// The message box text for the reason that ZeltaKeyboardError() gives (which
// says what to do about it), the whole reason, for ShowFittedMessageBox.
std::string KeyboardNoticeText(const std::string& reason);

}  // namespace zelta::app
