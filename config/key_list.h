// Reading the key names of a section through a list of fixed capacity.
#pragma once

#include <string>
#include <vector>

namespace zelta::config {

// The key names of section in file order, as GetPrivateProfileString lists
// them through capacity bytes. When the list had to be cut, its last name is
// a cut one; it is dropped unless the section really has a key of exactly
// that name, so that a cut "30_CAS" never passes for the key "30_C".
// REQUIRES: capacity >= 2.
std::vector<std::string> ReadKeyNames(const char* file, const char* section, int capacity);

}  // namespace zelta::config
