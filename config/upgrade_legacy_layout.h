// Converting a configuration file of the legacy layout.
#pragma once

namespace zelta::config {

// When section ZELTA of config_file has a non-empty MAPS value (the legacy
// map list, comma-separated), converts the file: erases the section "<off>"
// (a failure is told through NoticeWriteFailure), lists every name in section
// MAPS in list order, deletes the key Selector from each named section and
// deletes the MAPS value of section ZELTA. Otherwise writes nothing.
// Names are taken as they stand between the commas; empty names (two commas
// in a row, a comma at either end) are skipped. Returns whether the file was
// in the legacy layout.
bool UpgradeLegacyLayout(const char* config_file);

}  // namespace zelta::config
