// The configuration file between the editor's commands: a file that is
// deleted or replaced while the editor runs is told before a command writes
// to it, and never rebuilt from that one write.
//
// The editor keeps a copy of the file as the window shows it
// (LoadedConfigFile once the library has loaded it, RememberConfigFile
// after every command). Before a command writes, ConfirmConfigFile compares the file
// with that copy:
//  - No file is there: the file is gone. The user is told so, with the
//    file's name, and offered to write it anew from the copy; the command
//    runs once it has been written.
//  - Its maps differ from the copy's (any section but ZELTA, which the
//    editor's settings and the library's Selected change without a command):
//    another program changed or replaced it. The user is offered Reload (the
//    library and the window take the file's maps; the command does not run)
//    or Overwrite (the copy is written back over it, then the command runs).
//  - Otherwise the file as it is now becomes the copy (settings, comments
//    written meanwhile) and the command runs.
// Without a copy (there was no file when the editor loaded) commands run as
// before and may create the file.
//
// Where a copy is kept, the commands' own writes go through
// WriteConfigValue, which never creates the file: one that vanishes between
// the check and the write is not rebuilt partial either, the write fails.
// The copy is kept here, not in the profile functions, because only the
// editor knows that a file was loaded and what its window shows; the profile
// functions go on creating files for their other callers (zelta-cli writing
// a new file, the library writing Selected).
//
// Thread safety: GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/commands/library.h"
#include "editor/commands/outcome.h"

namespace zelta::app {

inline constexpr const char* kFileGoneCaption = "Configuration file gone";
inline constexpr const char* kFileGoneButtons = "Write anew,Not now";
inline constexpr const char* kFileChangedCaption = "Configuration file changed";
inline constexpr const char* kFileChangedButtons = "Reload,Overwrite,Cancel";

// Shows a question and returns the button pressed (from 1), 0 when the box
// was closed without one.
using Ask = std::function<std::uint16_t(const MessageBoxText&)>;

// The library has just loaded file: the copy is the file as it is now, or
// none when no file is there.
void LoadedConfigFile(const std::string& file);

// Keeps the version of file now on disk as the one the window shows. A file
// that is not there (or cannot be read) leaves the copy as it was.
void RememberConfigFile(const std::string& file);

// Before a command writes to file: asks through ask when the file is gone or
// changed (see above) and acts on the answer. Returns whether the command
// may run; outcome gets what the window shows either way (after a reload or
// a rewrite every part of the window, maps_reloaded after a reload, and
// write_failed when writing the copy failed).
bool ConfirmConfigFile(const std::string& file, Library& library, const Ask& ask, Outcome& outcome);

// ConfirmConfigFile, then command when it may run, then RememberConfigFile:
// what both leave to show, the check's parts first.
Outcome RunOnConfigFile(const std::string& file, Library& library, const Ask& ask,
                        const std::function<Outcome()>& command);

// profile::WritePrivateProfileString for the commands: to a file of which a
// copy is kept, as profile::WriteExistingProfileString, so that it is never
// created anew by one write; the copy then follows the file.
bool WriteConfigValue(const char* section, const char* key, const char* value,
                      const std::string& file);

}  // namespace zelta::app
