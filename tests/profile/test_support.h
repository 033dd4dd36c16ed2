// Helpers shared by the profile tests: a private folder per test, whole-file
// reads and writes, and environment variables restored after the test.
#pragma once

#include <sys/stat.h>
#include <string>
#include <string_view>

namespace zelta::profile::testing {

// A fresh folder under $TMPDIR (or /tmp), removed with all it holds.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

// Sets (or, with nullptr, unsets) a variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::string old_;
    bool had_old_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);
// The names in a folder, sorted, without "." and "..".
std::string ListFolder(const std::string& path);
struct stat StatOf(const std::string& path);

}  // namespace zelta::profile::testing
