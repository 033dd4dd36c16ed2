// Helpers shared by the profile tests: whole-file reads and writes, folder
// listings, and the scratch folder every test uses.
#pragma once

#include <sys/stat.h>
#include <string>
#include <string_view>

#include "tests/support/scratch_folder.h"

namespace zelta::profile::testing {

// The one scratch folder and environment guard of all tests.
using zelta::testing::ScopedEnv;
using zelta::testing::ScratchFolder;

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::string ListFolder(const std::string& path);
struct stat StatOf(const std::string& path);

}  // namespace zelta::profile::testing
