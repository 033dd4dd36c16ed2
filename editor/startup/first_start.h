// The editor's first start: when its configuration file does not exist yet,
// the editor offers to begin with the example maps installed with it (see
// editor/main_window/manual_location.h) or with an empty file, and shows its
// window in its normal size, whatever the stored default says. Nothing is
// written unless the user chooses; a file that holds ShowWindow is no first
// start and keeps its meaning.
//
// Thread safety: GUI thread only.
#pragma once

#include <string>

namespace zelta::app {

inline constexpr const char* kFirstStartCaption = "Welcome to Mirla";
inline constexpr const char* kFirstStartButtons = "Example maps,Empty file";
inline constexpr const char* kFirstStartEmptyOnly = "Empty file";
inline constexpr const char* kFirstStartFailedCaption = "File access problem";

// What the user chose in the offer.
enum class FirstStartChoice { kClosed, kExampleMaps, kEmptyFile };

// Whether the file that config_path names (profile::ResolvePath) does not
// exist: a first start. A file that cannot be read is no first start.
bool IsFirstStart(const std::string& config_path);

// The offer's text; examples is the path of the example maps, empty when
// they were not found (then only the empty file is offered).
std::string FirstStartText(const std::string& config_file, const std::string& examples);

// Shows the offer (the editor's message box) and returns the choice.
FirstStartChoice AskFirstStart(const std::string& config_file, const std::string& examples);

// Writes the chosen beginning to the configuration file, atomically and
// only when it still does not exist (a file made meanwhile is kept): a copy
// of the example maps, byte for byte, or a file that holds nothing but
// ShowWindow=1. The configuration folder is made private to the user, as
// every write of the editor makes it. Returns false with the reason in
// *error when it cannot be written; the file is then untouched.
// REQUIRES: choice is not kClosed; examples names a readable file for
// kExampleMaps.
bool WriteFirstStart(const std::string& config_path, FirstStartChoice choice,
                     const std::string& examples, std::string* error);

// The whole first start: asks, writes, and tells (message box and standard
// error) when the file could not be written. Returns whether it was a first
// start, which the caller shows in the window's normal size.
bool RunFirstStart(const std::string& config_path, const std::string& examples);

}  // namespace zelta::app
