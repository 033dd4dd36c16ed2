// Where the editor finds what is installed with it: the manual and the
// example maps, in the program's own data folder (share/mirla/ under its
// prefix), which systems without /usr/share/doc keep; in the source tree when
// the program runs from its build tree.
#pragma once

#include <string>
#include <vector>

namespace zelta::app {

// The manual's first page in each folder.
inline constexpr const char* kManualIndex = "index.md";
// The example configuration file in each example folder.
inline constexpr const char* kExampleMaps = "zelta.ini";

// The folders in which the manual is looked for, in order: the folder that
// the environment variable ZELTA_MANUAL_DIR names, when it is set (then only
// that one); else share/mirla/manual under the program's prefix and, when
// the program runs from its build tree, docs/manual of the source tree.
// Found from /proc/self/exe: needs no QCoreApplication.
std::vector<std::string> ManualFolders();

// The path of index.md in the first folder that has one, or empty.
std::string FindManualIndex(const std::vector<std::string>& folders);

// The folders in which the example maps are looked for, in order:
// share/mirla/examples under the program's prefix and, when the program
// runs from its build tree, examples/ of the source tree.
std::vector<std::string> ExampleFolders();

// The path of zelta.ini in the first folder that has one as a readable
// regular file, or empty.
std::string FindExampleMaps(const std::vector<std::string>& folders);

}  // namespace zelta::app
