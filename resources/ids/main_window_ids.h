// Ids of the controls of MAIN, the editor's main window, and of its timer.
// The template, the window and the tests all name them from here.
#pragma once

namespace zelta::resources::main_ids {

// The capture notification comes as a command with this id and this code.
inline constexpr int kCaptureCommand = 101;
inline constexpr int kCaptureCode = 2;

inline constexpr int kMapList = 102;
inline constexpr int kKeyList = 103;
inline constexpr int kSelectorLabel = 104;
inline constexpr int kTextList = 105;
inline constexpr int kKeyGroup = 106;
inline constexpr int kMakeSelector = 113;
inline constexpr int kMapTool = 114;
inline constexpr int kShiftBox = 201;
inline constexpr int kCtrlBox = 202;
inline constexpr int kAltBox = 203;
inline constexpr int kKeyField = 204;
inline constexpr int kTextEdit = 205;
inline constexpr int kCharacterPicker = 206;
inline constexpr int kAdd = 211;
inline constexpr int kRemove = 212;
inline constexpr int kFont = 213;
inline constexpr int kSettings = 301;
inline constexpr int kHide = 302;
inline constexpr int kKill = 303;
inline constexpr int kAbout = 998;
inline constexpr int kHelp = 999;

inline constexpr int kPollTimer = 69;
inline constexpr unsigned kPollMilliseconds =
    1000;  // a backstop: the status listener wakes the poll

}  // namespace zelta::resources::main_ids
