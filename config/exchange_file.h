// Whether a file can serve as a map exchange file ("*.key"): one that Import
// reads maps from, or one that Export adds a map to.
#pragma once

#include <string>

namespace zelta::config {

enum class ExchangeFileProblem {
    kNone,
    kMissing,     // no such file
    kFolder,      // a folder, not a file
    kNotAFile,    // a device, a pipe, a socket
    kUnreadable,  // cannot be opened or read; see the reason
    kEmpty,       // no bytes at all
    kBinary,      // holds zero bytes, so it is no text
    kNoMaps,      // text, but its MAPS section lists no map
};

struct ExchangeFileCheck {
    ExchangeFileProblem problem = ExchangeFileProblem::kNone;
    std::string reason;  // the system's words for kUnreadable ("Permission denied")
};

// What stands in the way of importing from path (a full path); kNone when it
// is a readable text file whose MAPS section lists at least one map. Reads
// the file, writes nothing.
ExchangeFileCheck CheckImportFile(const char* path);

// What stands in the way of exporting into path: kNone also when the file
// does not exist yet or is empty (Export creates or fills it). Any other file
// must pass CheckImportFile, so that Export never adds sections to a file
// that holds something else.
ExchangeFileCheck CheckExportFile(const char* path);

}  // namespace zelta::config
