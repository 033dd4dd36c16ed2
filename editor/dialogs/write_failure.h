// The notice every failed configuration write falls back on.
#pragma once

namespace zelta {

// Tells the user, with the message box, that the configuration file could not
// be written; returns when the user has acknowledged it.
void ReportWriteFailure();

}  // namespace zelta
