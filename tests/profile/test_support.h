// Helpers shared by the profile tests: whole-file reads and writes, folder
// listings, and the scratch folder every test uses.
#pragma once

#include <sys/stat.h>
#include <random>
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

// A file of every kind of line, hand-edited or damaged: names that differ in
// case, headers without "]", blanks, comments, zero bytes, high bytes, mixed
// line breaks and a last line that may lack one.
std::string RandomFile(std::mt19937& random);

}  // namespace zelta::profile::testing
