// Numbers of the window system that the editor's code is written against:
// window messages, notification codes, control results, show commands.
// They keep the values the editor's handlers have always compared with, so
// that a posted message from the hook library (WM_COMMAND 101, code 2) means
// the same thing here.
#pragma once

#include <cstdint>

namespace zelta::ui {

// Window messages that Dialog::SendMessage and PostMessage understand.
inline constexpr std::uint32_t kWmActivate = 0x0006;
inline constexpr std::uint32_t kWmSize = 0x0005;
inline constexpr std::uint32_t kWmClose = 0x0010;
inline constexpr std::uint32_t kWmCommand = 0x0111;
inline constexpr std::uint32_t kWmTimer = 0x0113;
// First number free for a program's own messages.
inline constexpr std::uint32_t kWmUser = 0x0400;

// Command ids with a fixed meaning in every dialog.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
// The id of template controls that are never addressed.
inline constexpr int kNoId = -1;

// Notification codes: push buttons and check boxes.
inline constexpr int kBnClicked = 0;
// List boxes.
inline constexpr int kLbnSelChange = 1;
inline constexpr int kLbnDblClk = 2;
inline constexpr int kLbnSetFocus = 4;
inline constexpr int kLbnKillFocus = 5;
// Combo boxes.
inline constexpr int kCbnSelChange = 1;
inline constexpr int kCbnDblClk = 2;
inline constexpr int kCbnSetFocus = 3;
inline constexpr int kCbnKillFocus = 4;
inline constexpr int kCbnDropDown = 7;
// Edits.
inline constexpr int kEnSetFocus = 0x0100;
inline constexpr int kEnKillFocus = 0x0200;
inline constexpr int kEnChange = 0x0300;

// Result of a list or combo box operation that failed (LB_ERR, CB_ERR).
inline constexpr int kLbErr = -1;
inline constexpr int kCbErr = -1;
// Item data reported for an index that does not exist.
inline constexpr std::uint32_t kNoItemData = 0xFFFFFFFFu;

// Check box states (BM_GETCHECK).
inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;

// Size types of WM_SIZE.
inline constexpr int kSizeRestored = 0;
inline constexpr int kSizeMinimized = 1;
inline constexpr int kSizeMaximized = 2;

// Activation states of WM_ACTIVATE.
inline constexpr int kWaInactive = 0;
inline constexpr int kWaActive = 1;
inline constexpr int kWaClickActive = 2;

// Show commands of ShowWindow.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShowMinimized = 2;
inline constexpr int kSwShowMaximized = 3;
inline constexpr int kSwShowNoActivate = 4;
inline constexpr int kSwShow = 5;
inline constexpr int kSwMinimize = 6;
inline constexpr int kSwShowMinNoActive = 7;
inline constexpr int kSwShowNa = 8;
inline constexpr int kSwRestore = 9;
inline constexpr int kSwShowDefault = 10;

// MessageBeep types.
inline constexpr unsigned kBeepDefault = 0;

// The two halves of a 32-bit message parameter.
constexpr std::uint16_t LowWord(std::uint32_t value) {
    return value & 0xFFFFu;
}
constexpr std::uint16_t HighWord(std::uint32_t value) {
    return value >> 16;
}
constexpr std::uint32_t MakeLong(std::uint16_t low, std::uint16_t high) {
    return std::uint32_t{low} | (std::uint32_t{high} << 16);
}

}  // namespace zelta::ui
