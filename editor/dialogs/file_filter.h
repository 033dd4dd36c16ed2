// The editor's compact notation for the file types a file chooser offers.
//
// A filter text holds pairs of a description and a pattern, "description:
// pattern", further pairs joined by ","; several patterns of one description
// are joined by ";". Neither ":" nor "," can occur inside a description or a
// pattern. Example: "Mapfiles (*.key):*.key".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelta {

// One file type of a chooser.
struct FileType {
    std::string description;            // Windows-1252, as in the filter text
    std::vector<std::string> patterns;  // at least one, none empty
};

// The file types of a filter text, in order. Fields are read as the file
// dialogs of old read their zero-separated list: the list ends at the first
// empty field, and a description without a pattern is dropped. Filter texts
// of any length are read whole.
std::vector<FileType> ParseFileFilter(std::string_view filter);

// A name filter of Qt's file dialog for type: the description followed by the
// patterns in parentheses, separated by spaces. "*.*", which matches every
// name in the notation, becomes "*" (Qt's "*.*" needs a dot in the name).
std::string QtNameFilter(const FileType& type);

// The extension a save chooser appends to a typed name without one: the text
// of the first pattern after its first ".", up to the next "." or the end
// ("key" for "*.key", "tar" for "*.tar.gz"); empty when that pattern has no
// "." or the extension would hold a wildcard ("*.*").
std::string DefaultExtension(std::string_view filter);

}  // namespace zelta
