// Where the editor finds its manual (docs/manual in the source tree, installed
// with the program).
#pragma once

#include <string>
#include <vector>

namespace zelta::app {

// The manual's first page in each folder.
inline constexpr const char* kManualIndex = "index.md";

// The folders in which the manual is looked for, in order: the folder that
// the environment variable ZELTA_MANUAL_DIR names, when it is set (then only
// that one); else the installed manual beside the program (share/doc/mirla/
// manual under the program's prefix) and, when the program runs from its
// build tree, docs/manual of the source tree.
std::vector<std::string> ManualFolders();

// The path of index.md in the first folder that has one, or empty.
std::string FindManualIndex(const std::vector<std::string>& folders);

}  // namespace zelta::app
