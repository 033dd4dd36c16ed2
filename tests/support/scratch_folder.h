// A folder of its own for each test, with helpers to write and read files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profile/profile.h"

namespace zelta::testing {

class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zelta-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        // Bare file names resolve to a configuration folder inside the scratch.
        ::setenv("XDG_CONFIG_HOME", (path_ / "config").c_str(), 1);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The key names of a section, in file order.
inline std::vector<std::string> Keys(const std::string& file, const char* section) {
    std::vector<std::string> keys;
    auto snapshot = profile::Open(file.c_str());
    if (const profile::Section* found = snapshot->FindSection(section)) {
        for (const profile::Entry& entry : found->entries) keys.push_back(entry.key);
    }
    return keys;
}

inline std::string Value(const std::string& file, const char* section, const char* key) {
    char value[256];
    profile::GetPrivateProfileString(section, key, "<missing>", value, sizeof value, file.c_str());
    return value;
}

inline bool HasSection(const std::string& file, const char* section) {
    return profile::Open(file.c_str())->FindSection(section) != nullptr;
}

}  // namespace zelta::testing
