// Starting the editor at login through an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/io.github.mirla.Mirla.desktop).
#pragma once

#include <QString>

namespace zelta::app {

// The entry's path.
QString AutostartEntryPath();

// Whether an entry is there and not switched off (Hidden=true or
// X-GNOME-Autostart-enabled=false).
bool AutostartEnabled();

// Writes an entry that starts program with the configuration file
// config_path, or removes it. Returns false, with *error set, when the entry
// could not be written or removed.
bool SetAutostart(bool on, const QString& program, const QString& config_path, QString* error);

// Exec= value for program and its arguments, quoted as desktop entries
// require (a desktop entry's Exec is no shell line: no expansion happens).
QString DesktopExecLine(const QStringList& words);

}  // namespace zelta::app
